// The template engine: any text is a parse error, an execution error or an
// output, never a crash; text without actions is copied unchanged; and a
// user-named value (a persona name) is printed exactly as given, never read
// as template syntax itself.
#include <string>

#include "fuzz_input.hpp"
#include "templates/engine.hpp"
#include "utils/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zelvo::fuzz::Require;
  const auto parts = zelvo::fuzz::SplitInput(zelvo::fuzz::AsText(data, size), 2);
  const std::string text(parts[0]);
  const std::string persona(parts[1]);

  zelvo::utils::Json values = zelvo::utils::Json::object();
  values["Name"] = persona;
  values["Team"] = {{"Lead", persona}};
  values["List"] = zelvo::utils::Json::array({persona, "outro"});
  values["Empty"] = zelvo::utils::Json::array();

  auto rendered = zelvo::templates::ExecuteTemplate("fuzz", text, values);
  if (text.find("{{") == std::string::npos) {
    Require(rendered.has_value() && *rendered == text, "text without actions is copied unchanged", text);
  }

  auto greeting = zelvo::templates::ExecuteTemplate("saudacao", "Olá, {{ .Name }}!{{ range .List }}[{{ . }}]{{ end }}", values);
  Require(greeting.has_value(), "a fixed template renders with any persona name", persona);
  Require(*greeting == "Olá, " + persona + "![" + persona + "][outro]", "a persona name is printed as given", persona);
  return 0;
}
