// The text-template engine of the asset tree.
//
// Written here because no packaged library does logic-less templates in this
// syntax (the one of Go's text/template, which the asset texts use):
//   {{.Name}} / {{ .Name }} / {{ .A.B }}  a field of the data, printed as is
//   {{ . }}                               the current value (inside range: the element)
//   {{ range .List }}...{{ else }}...{{ end }}
//                                         once per element; else when there is none
//   {{/* comment */}}                     nothing
//   {{- and -}}                           trim all white space (line breaks included)
//                                         before / after the action; the marker must be
//                                         followed / preceded by white space ("{{- ", " -}}")
// Output is plain text with no escaping. Text outside actions, including a lone
// "{" or "}}", is copied unchanged. A field the data does not have is an
// execution error; malformed actions are parse errors. Either way there is no
// output at all.
#pragma once

#include <string>
#include <string_view>

#include "utils/error.hpp"
#include "utils/json.hpp"

namespace zelvo::templates {

// Parses `text` as the template `name` and executes it against `data`
// (normally a JSON object whose members are the fields). Errors read
//   template: <name>:<line>: <what>                                   (parse)
//   template: <name>:<line>:<col>: executing "<name>" at <.F>: <what>  (execution)
Result<std::string> ExecuteTemplate(std::string_view name, std::string_view text,
                                    const utils::Json& data);

}  // namespace zelvo::templates
