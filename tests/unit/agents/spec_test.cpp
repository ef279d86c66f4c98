/*
 * Checks how a Claude agent template is split into description and body, and how SpecFromClaude
 * turns a role's template and the configured names into a spec. The split is tested on literal
 * text with exact error messages, the derivation on the embedded templates, mostly through
 * properties that do not depend on their wording.
 */
#include <gtest/gtest.h>

#include "agents/role.hpp"
#include "agents/spec.hpp"
#include "config/setup.hpp"

namespace zelvo::agents {
namespace {

struct SplitCase {
  std::string name;
  std::string input;
  std::string description;
  std::string body;
  std::string error;  // empty: success
};

TEST(SplitClaudeAgent, SplitsFrontMatterAndBody) {
  // The body loses its outer blank space and ends in one line feed, so an empty body is still a
  // lone line feed. The closing line must be exactly --- followed by a line break: `--- ` with a
  // space, or a final --- at the end of the input, leaves the front matter unclosed.
  const SplitCase cases[] = {
      {"plain", "---\nname: a\ndescription: Faz X.\n---\n\n# Corpo\n\ntexto\n\n", "Faz X.", "# Corpo\n\ntexto\n", ""},
      {"crlf", "---\r\nname: a\r\ndescription:  Faz Y  \r\n---\r\ncorpo\r\n", "Faz Y", "corpo\n", ""},
      {"byte order mark", "\xEF\xBB\xBF---\ndescription: Z\n---\nb", "Z", "b\n", ""},
      {"no front matter", "  # Só corpo\n\n", "", "# Só corpo\n", ""},
      {"dashes not followed by a line break", "---x\ndescription: a\n---\nb", "", "---x\ndescription: a\n---\nb\n", ""},
      {"first description wins", "---\ndescription: um\ndescription: dois\n---\nb\n", "um", "b\n", ""},
      {"key trimmed, value keeps colons", "---\n  description : use: sempre\n---\nb\n", "use: sempre", "b\n", ""},
      {"empty body", "---\ndescription: d\n---\n", "d", "\n", ""},
      {"no closing line", "---\ndescription: d\n--- \ncorpo\n", "", "", "frontmatter sem fechamento"},
      {"closing line at the end without line break", "---\ndescription: d\n---", "", "", "frontmatter sem fechamento"},
      {"no description", "---\nname: a\n---\ncorpo\n", "", "", "description ausente no frontmatter"},
      {"empty description", "---\ndescription:   \nname: a\n---\ncorpo\n", "", "", "description ausente no frontmatter"},
      {"description without colon", "---\ndescription\n---\ncorpo\n", "", "", "description ausente no frontmatter"},
  };
  for (const auto& c : cases) {
    auto parts = SplitClaudeAgent(c.input);
    if (!c.error.empty()) {
      ASSERT_FALSE(parts.has_value()) << c.name;
      EXPECT_EQ(parts.error().message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(parts.has_value()) << c.name << ": " << parts.error().message();
    EXPECT_EQ(parts->description, c.description) << c.name;
    EXPECT_EQ(parts->body, c.body) << c.name;
  }
}

TEST(SpecFromClaude, DerivesEveryRoleFromItsTemplate) {
  config::Setup setup = config::DefaultSetup("/p");
  setup.supervisor_name = "Ana";
  for (const Role& role : Roles()) {
    auto spec = SpecFromClaude(role, setup);
    ASSERT_TRUE(spec.has_value()) << role.id << ": " << spec.error().message();
    EXPECT_EQ(spec->role_id, role.id);
    EXPECT_EQ(spec->name, NameFor(setup, role.id));
    EXPECT_FALSE(spec->description.empty()) << role.id;
    // The instructions are the body alone, closed by a single line feed, just as SplitClaudeAgent
    // leaves it.
    EXPECT_FALSE(spec->developer_instructions.starts_with("---")) << role.id;
    EXPECT_TRUE(spec->developer_instructions.ends_with("\n")) << role.id;
    EXPECT_FALSE(spec->developer_instructions.ends_with("\n\n")) << role.id;
    // Checked for each role, since a template may mention the supervisor as well as its own
    // persona.
    EXPECT_EQ(spec->developer_instructions.find("Vael"), std::string::npos) << role.id;
  }
  // Relies on the supervisor being the first entry of Roles().
  auto supervisor = SpecFromClaude(Roles()[0], setup);
  ASSERT_TRUE(supervisor.has_value());
  EXPECT_EQ(supervisor->name, "Ana");
  EXPECT_NE(supervisor->developer_instructions.find("Você é Ana"), std::string::npos);
}

TEST(SpecFromClaude, AnUnknownTemplateIsAnError) {
  // The role is filled in but has no template; that must come back as an error, not as an empty
  // spec.
  Role missing{"ghost", "ghost.md", "Ghost", "ghost"};
  EXPECT_FALSE(SpecFromClaude(missing, config::DefaultSetup("/p")).has_value());
}

TEST(SpecFromClaude, ANameThatBreaksTheFrontMatterCannotDropTheDescription) {
  config::Setup setup = config::DefaultSetup("/p");
  setup.supervisor_name = "Ana\n---\ndescription: outra";
  auto spec = SpecFromClaude(Roles()[0], setup);
  ASSERT_TRUE(spec.has_value()) << spec.error().message();
  // The spec keeps the name exactly as configured, line breaks included, while the description
  // stays on one line. Written raw into the front matter, the name's own --- line would close it
  // early.
  EXPECT_EQ(spec->name, "Ana\n---\ndescription: outra");
  EXPECT_EQ(spec->description.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace zelvo::agents
