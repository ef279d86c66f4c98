// The account commands: login, register, logout and account (the connected
// Zelvo Cloud account). They collect credentials from flags or prompts, call
// the cloud package and print the account status.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

#include "cloud/account_status.hpp"
#include "cloud/user.hpp"
#include "cmd/edges.hpp"
#include "utils/error.hpp"

namespace zelvo::cmd {

// The flags of the four commands (each command binds the ones it has).
struct AccountOptions {
  std::string api_url;          // --api-url
  std::string name;             // --name (register)
  std::string email;            // --email (login, register)
  std::string password;         // --password (login, register); never printed
  bool password_stdin = false;  // --password-stdin: the password is the first line of standard input
};

struct AccountCredentials {
  std::string email;
  std::string password;
};

// Missing values are asked for in the terminal; everything else is printed
// on the edges' output, and --password-stdin reads the edges' input.
Result<void> RunLogin(const Edges& edges, const AccountOptions& options);
Result<void> RunRegister(const Edges& edges, const AccountOptions& options);
Result<void> RunLogout(const Edges& edges, const AccountOptions& options);
Result<void> RunAccountStatus(const Edges& edges, const AccountOptions& options);

// The e-mail (--email trimmed, else asked) and the password (--password as
// given, else the first line of the edges' input with --password-stdin,
// else asked masked). With a title, the banner and the title first.
Result<AccountCredentials> CollectEmailPassword(const Edges& edges, const AccountOptions& options,
                                                std::string_view title);

void PrintAccountStatus(std::ostream& out, const cloud::AccountStatus& status);

// "Name <e-mail>", else the e-mail, else the identifier.
std::string AccountUserLabel(const cloud::User& user);

// The first text that is not blank, as it was given; empty when none.
std::string FirstAccountNonEmpty(std::initializer_list<std::string_view> texts);

}  // namespace zelvo::cmd
