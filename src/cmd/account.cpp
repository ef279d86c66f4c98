/*
 * Binds the flags of four account commands to options objects and carries each command from those
 * flags to a cloud call and a printed result. Login and registration both go through
 * CollectEmailPassword, which settles where each value comes from before a request is made.
 * Standard input may be taken up by the password, so combinations that would also need a prompt
 * are refused. Steps report failure through Result, and ZELVO_TRY leaves the function at the first
 * error, so the lines after a failed step do not run.
 */
#include "cmd/account.hpp"

#include <iostream>
#include <memory>

#include <fmt/format.h>

#include "cloud/account.hpp"
#include "cloud/client.hpp"
#include "cloud/session_store.hpp"
#include "cloud/text.hpp"
#include "cmd/cloud_command_texts.hpp"
#include "cmd/families.hpp"
#include "ui/prompt.hpp"
#include "utils/printable_text.hpp"

namespace zelvo::cmd {
namespace {

// A password may hold only blanks; only an empty one is refused.
Result<void> ValidatePassword(const std::string& answer) {
  if (answer.empty()) return Fail("resposta obrigatória");
  return {};
}

// The first line of standard input without its line ending. A flag's value
// is visible to every user in `ps` while the request lasts; a pipe is not.
Result<std::string> PasswordFromStdin(std::istream& in) {
  std::string line;
  // A last line without a newline still counts: getline fails only when it extracts no characters
  // at all, so "abc" piped without a line ending is accepted and a closed or empty input is
  // refused here.
  if (!std::getline(in, line) && line.empty()) return Fail("--password-stdin: entrada padrão vazia; senha não informada");
  // getline removes only the newline, so a CRLF ending would leave a carriage return inside the
  // password. Just that one character goes; "abc \r" becomes "abc " with its blank kept.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Input that starts with a bare line ending gets here. Refusing it also keeps
  // CollectEmailPassword from falling through to the password prompt.
  if (line.empty()) return Fail("--password-stdin: a primeira linha da entrada padrão está vazia");
  return line;
}

}  // namespace

// The arguments are an order of precedence: a text of blanks counts as missing and gives way to
// the next. The result is a copy, so it may outlive the strings behind the views.
std::string FirstAccountNonEmpty(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) {
    if (!cloud::IsBlank(text)) return std::string(text);
  }
  return "";
}

// A name without an e-mail is not used: the label is then the identifier, even though a name is
// there.
std::string AccountUserLabel(const cloud::User& user) {
  if (!cloud::IsBlank(user.name) && !cloud::IsBlank(user.email)) return user.name + " <" + user.email + ">";
  if (!cloud::IsBlank(user.email)) return user.email;
  return user.id;
}

void PrintAccountStatus(std::ostream& out, const cloud::AccountStatus& status) {
  PrintTitle(out, "Zelvo Cloud");
  out << fmt::format("API: {}\n", status.base_url);
  if (!status.session_path.empty()) out << fmt::format("Sessão local: {}\n", status.session_path);
  if (status.authenticated) {
    // The name and e-mail come from the service: no escape sequences.
    out << fmt::format("Usuário: {}\n", utils::PrintableLine(AccountUserLabel(status.user)));
  } else {
    out << "\n" << utils::PrintableLine(status.message) << "\n\n";
    out << "Use `zelvo login` para entrar ou `zelvo register` para criar uma conta.\n";
  }
  out.flush();
}

Result<AccountCredentials> CollectEmailPassword(const Edges& edges, const AccountOptions& options,
                                                std::string_view title) {
  std::ostream& out = edges.out;
  // The two refusals come before the title and before input is read, so a rejected combination
  // prints nothing here and consumes nothing.
  if (options.password_stdin && !options.password.empty()) {
    return Fail("use --password ou --password-stdin, não os dois");
  }
  // Standard input holds the password: nothing else can be asked there.
  if (options.password_stdin && cloud::IsBlank(options.email)) return Fail("--password-stdin exige --email");
  if (!cloud::IsBlank(title)) PrintTitle(out, title);
  // The prompts below are not given this stream, so what it has buffered must be out before one of
  // them appears.
  out.flush();
  AccountCredentials credentials;
  credentials.email = ZELVO_TRY(FlagOrAsk(options.email, "E-mail:"));
  credentials.password = options.password_stdin ? ZELVO_TRY(PasswordFromStdin(edges.in)) : options.password;
  // Still empty only when neither flag supplied a password, because PasswordFromStdin fails rather
  // than return an empty one. The test is for empty, not blank, in line with ValidatePassword: a
  // --password of one space is used as given.
  if (credentials.password.empty()) credentials.password = ZELVO_TRY(ui::PromptPassword("Senha:", ValidatePassword));
  return credentials;
}

Result<void> RunLogin(const Edges& edges, const AccountOptions& options) {
  AccountCredentials credentials = ZELVO_TRY(CollectEmailPassword(edges, options, "Entrar no Zelvo Cloud"));
  cloud::AccountStatus status = ZELVO_TRY(
      cloud::LoginAndSave(*edges.context, edges.Cloud(), options.api_url, credentials.email, credentials.password));
  PrintAccountStatus(edges.out, status);
  return {};
}

Result<void> RunRegister(const Edges& edges, const AccountOptions& options) {
  // The name is asked for before CollectEmailPassword applies the same rule to the e-mail, so it
  // needs its own check; a name prompt would compete with the password for standard input.
  if (options.password_stdin && cloud::IsBlank(options.name)) return Fail("--password-stdin exige --name");
  std::string name = ZELVO_TRY(FlagOrAsk(options.name, "Nome:"));
  AccountCredentials credentials = ZELVO_TRY(CollectEmailPassword(edges, options, "Criar conta Zelvo Cloud"));
  cloud::AccountStatus status = ZELVO_TRY(cloud::RegisterAndSave(*edges.context, edges.Cloud(), options.api_url, name,
                                                                 credentials.email, credentials.password));
  PrintAccountStatus(edges.out, status);
  return {};
}

Result<void> RunLogout(const Edges& edges, const AccountOptions& options) {
  // There are three outcomes: a loaded session is also ended at the service, ErrNoSession falls
  // through so that logging out twice still succeeds, and another load error stops the command
  // before ClearSession.
  auto session = cloud::LoadSession(edges.environment);
  // The request goes to --api-url unless that is blank, else to the session's own base_url.
  if (session) {
    // The service may be unreachable; the local session goes anyway.
    const cloud::Client client = cloud::NewClient(edges.Cloud(), FirstAccountNonEmpty({options.api_url, session->base_url}));
    (void)client.Logout(*edges.context, *session);
  } else if (!Is(session.error(), cloud::ErrNoSession)) {
    return Fail(session.error());
  }
  // A failure here does end the command, so the message below is printed only once the clearing
  // has succeeded.
  ZELVO_TRY(cloud::ClearSession(edges.environment));
  edges.out << "Sessão Zelvo Cloud removida.\n";
  edges.out.flush();
  return {};
}

Result<void> RunAccountStatus(const Edges& edges, const AccountOptions& options) {
  cloud::AccountStatus status = ZELVO_TRY(cloud::LocalStatus(*edges.context, edges.Cloud(), options.api_url));
  PrintAccountStatus(edges.out, status);
  return {};
}

namespace {

constexpr const char* kNameHelp = "nome da conta Zelvo Cloud";
constexpr const char* kEmailHelp = "e-mail da conta Zelvo Cloud";
constexpr const char* kPasswordHelp = "senha da conta Zelvo Cloud";
constexpr const char* kPasswordStdinHelp = "lê a senha da primeira linha da entrada padrão";

}  // namespace

void ConfigureAccount(Command& command) {
  // The flags are bound to this object now, but the action reads it after this function has
  // returned. The shared_ptr captured by the lambda keeps it alive until then; a plain local would
  // leave the bindings dangling. The other Configure functions rely on the same arrangement.
  auto options = std::make_shared<AccountOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.SetAction([options](const Edges& edges) { return RunAccountStatus(edges, *options); });
}

void ConfigureLogin(Command& command) {
  auto options = std::make_shared<AccountOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.StringFlag("email", 0, options->email, kEmailHelp);
  command.StringFlag("password", 0, options->password, kPasswordHelp);
  command.BoolFlag("password-stdin", 0, options->password_stdin, kPasswordStdinHelp);
  command.SetAction([options](const Edges& edges) { return RunLogin(edges, *options); });
}

void ConfigureRegister(Command& command) {
  auto options = std::make_shared<AccountOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.StringFlag("name", 0, options->name, kNameHelp);
  command.StringFlag("email", 0, options->email, kEmailHelp);
  command.StringFlag("password", 0, options->password, kPasswordHelp);
  command.BoolFlag("password-stdin", 0, options->password_stdin, kPasswordStdinHelp);
  command.SetAction([options](const Edges& edges) { return RunRegister(edges, *options); });
}

void ConfigureLogout(Command& command) {
  auto options = std::make_shared<AccountOptions>();
  command.StringFlag("api-url", 0, options->api_url, kAPIURLHelp);
  command.SetAction([options](const Edges& edges) { return RunLogout(edges, *options); });
}

}  // namespace zelvo::cmd
