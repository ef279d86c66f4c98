/*
 * Swaps default persona names for configured ones in two phases. ApplyNames first turns the
 * default names and slugs of each role into placeholders and collects their values, then
 * FillPlaceholders writes the values in. No configured name enters the text until all roles have
 * been searched: with the supervisor named Rade and the tech lead Vael, "Vael, Rade" becomes
 * "Rade, Vael", where direct replacement would give "Vael, Vael".
 */
#include "agents/names.hpp"

#include <utility>
#include <vector>

#include "agents/role.hpp"
#include "agents/slug.hpp"

namespace zelvo::agents {
namespace {

std::string SlugPlaceholder(std::string_view role_id) {
  return "@@ZELVO_AGENT_SLUG_" + std::string(role_id) + "@@";
}

std::string NamePlaceholder(std::string_view role_id) {
  return "@@ZELVO_AGENT_NAME_" + std::string(role_id) + "@@";
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t start = 0;
  // The search resumes after each match in the source, so inserted text is not searched again. An
  // empty `from` would never advance.
  for (std::size_t at = text.find(from); at != std::string_view::npos; at = text.find(from, start)) {
    out.append(text.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(text.substr(start));
  return out;
}

std::string OneLine(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Drops the carriage return of a CR LF pair so that the pair gives one space, not two.
    if (name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n') continue;
    out += (name[i] == '\r' || name[i] == '\n') ? ' ' : name[i];
  }
  return out;
}

// Replaces every placeholder in one left-to-right scan, so that a configured
// name that happens to contain a placeholder is written as it is.
std::string FillPlaceholders(std::string_view text,
                             const std::vector<std::pair<std::string, std::string>>& values) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t next = text.find("@@ZELVO_AGENT_", at);
    if (next == std::string_view::npos) break;
    out.append(text.substr(at, next - at));
    at = next;
    bool replaced = false;
    for (const auto& [placeholder, value] : values) {
      if (text.substr(at).starts_with(placeholder)) {
        out += value;
        at += placeholder.size();
        replaced = true;
        break;
      }
    }
    // A prefix that starts no known placeholder is copied one character at a time, which keeps the
    // text and moves the scan on.
    if (!replaced) out += text[at++];
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

std::string ApplyNames(std::string_view content, const config::Setup& setup) {
  std::string text(content);
  std::vector<std::pair<std::string, std::string>> values;
  for (const Role& role : Roles()) {
    text = ReplaceAll(text, "name: " + std::string(role.source_slug), "name: " + SlugPlaceholder(role.id));
    text = ReplaceAll(text, role.source_name, NamePlaceholder(role.id));
    std::string name = OneLine(NameFor(setup, role.id));
    // The slug is taken from the name before the next line moves it away.
    values.emplace_back(SlugPlaceholder(role.id), Slug(name));
    values.emplace_back(NamePlaceholder(role.id), std::move(name));
  }
  return FillPlaceholders(text, values);
}

}  // namespace zelvo::agents
