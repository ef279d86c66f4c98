// Everything callers use from package templates: the template data, rendering
// single files and copying parts of the asset tree.
#pragma once

#include "templates/copy.hpp"
#include "templates/data.hpp"
#include "templates/render.hpp"
