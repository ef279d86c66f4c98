// Everything callers use from package agents: the roles, the configured
// names and the persona definitions shared by both runtimes.
#pragma once

#include "agents/names.hpp"
#include "agents/role.hpp"
#include "agents/slug.hpp"
#include "agents/spec.hpp"
