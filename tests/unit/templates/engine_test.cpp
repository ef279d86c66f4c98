// The template language: what renders, and what fails to parse or execute.
#include <gtest/gtest.h>

#include "templates/engine.hpp"

namespace zelvo::templates {
namespace {

using utils::Json;

// Shared by the rendering and the failure cases. There is an empty text, a null and an empty list
// because each takes its own path, and Mapa is written with b before a so that output in key order
// can be told from output in written order.
const Json kData = Json::parse(R"({
  "Name": "Vael",
  "Vazio": "",
  "Nulo": null,
  "Pessoa": {"Nome": "Rade", "Papel": {"Titulo": "Tech Lead"}},
  "Lista": ["a", "b"],
  "Nenhum": [],
  "Pessoas": [{"Nome": "Reduz"}, {"Nome": "Zazed"}],
  "Matriz": [[1, 2], [3]],
  "Mapa": {"b": 2, "a": 1},
  "Inteiro": 42,
  "Negativo": -7,
  "Real": 1.5,
  "Grande": 1e21,
  "Pequeno": 0.000001,
  "Verdade": true
})");

struct RenderCase {
  std::string label;
  std::string text;
  std::string expected;
};

// GoogleTest finds this overload by the argument's type and prints the label in place of the raw
// bytes of the struct.
void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.label; }

class TemplateRenders : public ::testing::TestWithParam<RenderCase> {};

TEST_P(TemplateRenders, Output) {
  auto out = ExecuteTemplate("t", GetParam().text, kData);
  // The assertion must come before the dereference below, since a failed render holds an error and
  // no text.
  ASSERT_TRUE(out) << out.error().message();
  EXPECT_EQ(*out, GetParam().expected);
}

// The trim cases depend on white space being removed up to the nearest other character, over any
// number of lines. In the list block, each pass prints a line break, "- `" and the item with its
// closing backtick, and "{{- end" eats the break after that backtick. So a and b give "\n- `a`"
// and "\n- `b`", and the final "\n" comes from the text after the end. Without the dash, a blank
// line would separate the items.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateRenders,
    ::testing::Values(
        RenderCase{"field without spaces", "Olá {{.Name}}!", "Olá Vael!"},
        RenderCase{"field with spaces", "Olá {{ .Name }}!", "Olá Vael!"},
        RenderCase{"field with tabs and line breaks", "{{\t.Name\n}}", "Vael"},
        RenderCase{"chained fields", "{{ .Pessoa.Papel.Titulo }} {{.Pessoa.Nome}}", "Tech Lead Rade"},
        RenderCase{"empty text field", "[{{ .Vazio }}]", "[]"},
        RenderCase{"null prints nothing", "[{{ .Nulo }}]", "[]"},
        RenderCase{"numbers in plain decimal", "{{.Inteiro}} {{.Negativo}} {{.Real}} {{.Grande}} {{.Pequeno}}",
                   "42 -7 1.5 1000000000000000000000 0.000001"},
        RenderCase{"boolean", "{{ .Verdade }}", "true"},
        RenderCase{"list and object in their plain form", "{{ .Lista }} {{ .Mapa }}", "[a b] map[a:1 b:2]"},
        RenderCase{"range with dot", "{{ range .Lista }}[{{ . }}]{{ end }}", "[a][b]"},
        RenderCase{"range over objects", "{{range .Pessoas}}{{.Nome}};{{end}}", "Reduz;Zazed;"},
        RenderCase{"nested ranges", "{{range .Matriz}}({{range .}}{{.}}{{end}}){{end}}", "(12)(3)"},
        RenderCase{"range over an object takes values in key order", "{{range .Mapa}}{{.}}{{end}}", "12"},
        RenderCase{"range over an empty list", "a{{ range .Nenhum }}x{{ end }}b", "ab"},
        RenderCase{"range over null", "a{{ range .Nulo }}x{{ end }}b", "ab"},
        RenderCase{"range else when empty", "{{range .Nenhum}}x{{else}}nada{{end}}", "nada"},
        RenderCase{"range else skipped otherwise", "{{range .Lista}}{{.}}{{else}}nada{{end}}", "ab"},
        RenderCase{"dot is the whole data outside range", "{{ range .Lista }}{{ end }}{{ .Inteiro }}", "42"},
        RenderCase{"trim both sides across line breaks", "a  \n\n{{- .Name -}}\n\t b", "aVaelb"},
        RenderCase{"trim before only", "a \n{{- .Name }} \nb", "aVael \nb"},
        RenderCase{"trim after only", "a \n{{ .Name -}} \nb", "a \nVaelb"},
        RenderCase{"trim marker with a line break as its space", "a \n{{-\n.Name\n-}} b", "aVaelb"},
        RenderCase{"trim removes all white space, not one line",
                   "x\n\n\n   {{- range .Lista }}\n\n - {{ . }}{{ end }}", "x\n\n - a\n\n - b"},
        RenderCase{"list block as the prompts write it",
                   "## Arquivos\n{{ range .Lista }}\n- `{{ . }}`\n{{- end }}\n", "## Arquivos\n\n- `a`\n- `b`\n"},
        RenderCase{"lone braces are text", "a { b } c }} d {", "a { b } c }} d {"},
        RenderCase{"single braces around a field are text", "{ {.Name} }", "{ {.Name} }"},
        RenderCase{"closing braces after an action", "{{.Name}}}", "Vael}"},
        RenderCase{"comment", "a{{/* nada }} aqui */}}b", "ab"},
        RenderCase{"comment with trim markers", "a \n{{- /* c */ -}}\n b", "ab"},
        RenderCase{"UTF-8 text passes unchanged", "ação ✓ {{.Name}} — fim", "ação ✓ Vael — fim"},
        RenderCase{"no actions at all", "texto\n", "texto\n"},
        RenderCase{"empty template", "", ""}));

struct FailureCase {
  std::string label;
  std::string text;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class TemplateFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(TemplateFails, WithMessage) {
  // The name passed here appears in the expected messages, twice in those of execution errors, so
  // changing it means changing both tables.
  auto out = ExecuteTemplate("t.md.tmpl", GetParam().text, kData);
  // On an unexpected success the rendered text is printed, which shows what the engine made of the
  // input.
  ASSERT_FALSE(out) << "rendered: " << *out;
  EXPECT_EQ(out.error().message(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Execution, TemplateFails,
    ::testing::Values(
        FailureCase{"missing field", "linha\n  {{ .Foo }}",
                    "template: t.md.tmpl:2:5: executing \"t.md.tmpl\" at <.Foo>: can't evaluate field Foo"},
        FailureCase{"missing field after good output", "{{.Name}}{{.Foo}}",
                    "template: t.md.tmpl:1:11: executing \"t.md.tmpl\" at <.Foo>: can't evaluate field Foo"},
        FailureCase{"missing nested field", "{{ .Pessoa.Idade }}",
                    "template: t.md.tmpl:1:3: executing \"t.md.tmpl\" at <.Pessoa.Idade>: can't evaluate field Idade"},
        FailureCase{"field of a text", "{{ .Name.X }}",
                    "template: t.md.tmpl:1:3: executing \"t.md.tmpl\" at <.Name.X>: can't evaluate field X in type string"},
        FailureCase{"missing field of a range element", "{{range .Pessoas}}{{.Idade}}{{end}}",
                    "template: t.md.tmpl:1:20: executing \"t.md.tmpl\" at <.Idade>: can't evaluate field Idade"},
        FailureCase{"range over a missing field", "{{ range .Foo }}{{ end }}",
                    "template: t.md.tmpl:1:9: executing \"t.md.tmpl\" at <.Foo>: can't evaluate field Foo"},
        FailureCase{"range over a number", "{{ range .Inteiro }}{{ end }}",
                    "template: t.md.tmpl:1:9: executing \"t.md.tmpl\" at <.Inteiro>: range can't iterate over 42"}));

// Parse errors carry the line alone, counted from 1. An action runs to the next closing braces,
// even over a line break, so an unclosed one followed by another is reported for the "{{" found
// inside it. Closing braces within a comment do not end it. A dash counts as a trim marker only
// with white space between it and the value; otherwise it belongs to the word, as in ".Name-". A
// word without a leading dot is read as a function name, which is why {{date}} fails.
INSTANTIATE_TEST_SUITE_P(
    Parse, TemplateFails,
    ::testing::Values(
        FailureCase{"unclosed action", "a\nb {{ .Name", "template: t.md.tmpl:2: unclosed action"},
        FailureCase{"unclosed action before a later one", "{{ .Name\n{{ .Name }}",
                    "template: t.md.tmpl:1: unexpected \"{{\" in command"},
        FailureCase{"range without end", "x\n{{ range .Lista }}{{ . }}",
                    "template: t.md.tmpl:2: unexpected EOF: range has no {{end}}"},
        FailureCase{"stray end", "x\n\n{{ end }}", "template: t.md.tmpl:3: unexpected {{end}}"},
        FailureCase{"stray else", "{{ else }}", "template: t.md.tmpl:1: unexpected {{else}}"},
        FailureCase{"second else", "{{range .Lista}}{{else}}{{else}}{{end}}",
                    "template: t.md.tmpl:1: expected end; found {{else}}"},
        FailureCase{"unknown function", "{{ upper .Name }}", "template: t.md.tmpl:1: function \"upper\" not defined"},
        FailureCase{"unsupported action", "{{ if .Name }}x{{ end }}",
                    "template: t.md.tmpl:1: action \"if\" is not supported"},
        FailureCase{"empty action", "{{ }}", "template: t.md.tmpl:1: missing value for command"},
        FailureCase{"range without a value", "{{ range }}{{ end }}", "template: t.md.tmpl:1: missing value for range"},
        FailureCase{"two values", "{{ .Name .Name }}", "template: t.md.tmpl:1: unexpected \".Name\" in command"},
        FailureCase{"range with two values", "{{ range .Lista .Lista }}{{ end }}",
                    "template: t.md.tmpl:1: unexpected \".Lista\" in range"},
        FailureCase{"end with a value", "{{ range .Lista }}{{ end .X }}",
                    "template: t.md.tmpl:1: unexpected \".X\" in end"},
        FailureCase{"bad field", "{{ .A..B }}", "template: t.md.tmpl:1: bad field reference \".A..B\""},
        FailureCase{"trim marker needs a space before it", "{{ .Name-}}",
                    "template: t.md.tmpl:1: bad field reference \".Name-\""},
        FailureCase{"trim marker needs a space after it", "{{-.Name }}",
                    "template: t.md.tmpl:1: unexpected \"-.Name\" in command"},
        FailureCase{"double-brace words of the snapshot template", "# {{date}} — {{task}}",
                    "template: t.md.tmpl:1: function \"date\" not defined"},
        FailureCase{"unclosed comment", "{{/* sem fim }}", "template: t.md.tmpl:1: unclosed comment"},
        FailureCase{"text after a comment", "{{/* c */ .Name }}",
                    "template: t.md.tmpl:1: comment ends before closing delimiter"}));

TEST(TemplateEngine, ParsesAtEveryRender) {
  // The same name with another text gives the other text's output: nothing
  // is cached by name.
  EXPECT_EQ(*ExecuteTemplate("t", "{{.Name}}", kData), "Vael");
  EXPECT_EQ(*ExecuteTemplate("t", "[{{.Name}}]", kData), "[Vael]");
}

}  // namespace
}  // namespace zelvo::templates
