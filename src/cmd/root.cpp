#include "cmd/root.hpp"
#include "cmd/root_context.hpp"

#include <algorithm>
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "build_version.hpp"
#include "cmd/command.hpp"
#include "cmd/families.hpp"
#include "utils/printable_text.hpp"

namespace zelvo::cmd {
namespace {

const char* kRootShort = "Zelvo Ruvek inicializa sistemas cognitivos";
const char* kRootLong = "Zelvo Ruvek é um bootstrapper para Obsidian, Claude Code, Codex, MCP e Vaults de conhecimento.";

// Which commands a run configures. Registering a flag with the parser costs
// thousands of instructions, and all the flags together were most of what
// zelvo did before running any command: a run registers the flags and
// action of only the commands its words name. Every command is still in the
// tree with its help line, so listings and the "unknown command" check see
// them all; the completion scripts list every flag, so they get them all.
class CommandsNamed {
 public:
  CommandsNamed(int argc, char** argv) : words_(argv + std::min(argc, 1), argv + argc) {
    all_ = std::find(words_.begin(), words_.end(), "completion") != words_.end();
  }

  template <typename Configure>
  void operator()(Command& command, Configure&& configure) const {
    if (all_ || Named(command)) configure(command);
  }

  // The root, and every command the words name, take -h/--help.
  void AcceptHelpFlags(Command& command) const {
    if (command.Parent() == nullptr || Named(command)) command.AcceptHelpFlag();
    for (const auto& child : command.Children()) AcceptHelpFlags(*child);
  }

 private:
  bool Named(const Command& command) const {
    return std::find(words_.begin(), words_.end(), command.Name()) != words_.end();
  }

  std::vector<std::string_view> words_;
  bool all_ = false;
};

// The whole command tree with its help texts; each family file adds the
// flags and the action of the commands `configured` names.
void BuildTree(Command& root, GlobalFlags& globals, const CommandsNamed& configured) {
  root.StringFlag("config", 0, globals.config, "arquivo de configuração (padrão: .zelvo/config.json)");

  configured(root.Add("init", "Inicializa um sistema cognitivo Zelvo"), ConfigureInit);
  configured(root.Add("repair", "Repara arquivos e configuração MCP gerenciados pelo Zelvo"), ConfigureRepair);
  configured(root.Add("doctor", "Verifica a saúde da instalação Zelvo"), ConfigureDoctor);
  configured(root.Add(
      "bootstrap", "Analisa uma codebase e gera conhecimento no Vault",
      "Executa o Bootstrap de Projeto usando Claude Code ou Codex CLI local, gerando documentos conectados no "
      "Vault configurado.\n\n"
      "Exemplos:\n"
      "  zelvo bootstrap\n"
      "  zelvo bootstrap --project . --runtime codex --all\n"
      "  zelvo bootstrap --project \"C:\\Projetos\\Loja\" --name \"Loja Web\" --runtime codex --generate "
      "architecture,flows --dangerous-readonly --yes\n"
      "  zelvo bootstrap --project . --name \"Loja Web\" --runtime codex --destination workspace --workspace-id <id> "
      "--workspace-path \"C:\\Zelvo\\Workspaces\\Loja\" --all --yes"),
             [&](Command& command) { ConfigureBootstrap(globals, command); });
  configured(root.Add("login", "Entra no Zelvo Cloud"), ConfigureLogin);
  configured(root.Add("register", "Cria uma conta Zelvo Cloud"), ConfigureRegister);
  configured(root.Add("logout", "Sai do Zelvo Cloud"), ConfigureLogout);
  configured(root.Add("account", "Mostra a conta Zelvo Cloud conectada"), ConfigureAccount);

  Command& workspace = root.Add("workspace", "Gerencia Workspace Zelvo Cloud");
  configured(workspace.Add("list", "Lista workspaces da conta"), ConfigureWorkspaceList);
  configured(workspace.Add("create", "Cria um workspace"), ConfigureWorkspaceCreate);
  configured(workspace.Add("invite", "Convida membro para um workspace"), ConfigureWorkspaceInvite);
  configured(workspace.Add("accept", "Aceita convite de workspace"), ConfigureWorkspaceAccept);
  configured(workspace.Add("members", "Lista membros de um workspace"), ConfigureWorkspaceMembers);
  configured(workspace.Add(
      "sync", "Sincroniza manualmente o Vault com um Workspace",
      "Sincroniza documentos Markdown do Vault com o Zelvo Cloud usando versionamento otimista. Conflitos são "
      "preservados em AI/Conflicts e nunca são descartados silenciosamente."),
             [&](Command& command) { ConfigureWorkspaceSync(globals, command); });

  configured(root.Add("studio", "Abre o Zelvo Studio"), ConfigureStudio);
  Command& studio_server = root.Add("studio-server", "Inicia o bridge local do Zelvo Studio");
  studio_server.Hide();
  configured(studio_server, ConfigureStudioServer);

  Command& mcp_cloud = root.Add("mcp-cloud", "Configura ou executa o MCP Cloud do Zelvo");
  configured(mcp_cloud.Add("serve", "Executa o servidor MCP Cloud via stdio"), ConfigureMCPCloudServe);
  configured(mcp_cloud.Add("configure", "Configura Claude e Codex para usar os Cloud Agents PRO"),
             ConfigureMCPCloudConfigure);
  configured(mcp_cloud.Add("status", "Lista agentes Cloud disponíveis para a conta atual"),
             ConfigureMCPCloudStatus);

  AddCompletionCommand(root);
  AddHelpCommand(root);
}

// The deepest command the parser entered.
Command* SelectedCommand(Command& root) {
  Command* current = &root;
  for (bool descended = true; descended;) {
    descended = false;
    for (const auto& child : current->Children()) {
      if (child->App()->parsed()) {
        current = child.get();
        descended = true;
        break;
      }
    }
  }
  return current;
}

// Extra words: leaf commands ignore them, a group reports the first as an
// unknown command, and an unknown flag is an error everywhere. Words the
// command did not take fall through to its ancestors, so all are examined.
Result<void> CheckExtraWords(const Command& command, bool& unknown_command) {
  std::vector<std::string> extra;
  for (const Command* at = &command; at != nullptr; at = at->Parent()) {
    for (const std::string& word : at->App()->remaining()) extra.push_back(word);
  }
  for (const std::string& word : extra) {
    if (word.starts_with("--")) return Fail(Errorf("unknown flag: {}", word.substr(0, word.find('='))));
    if (word.starts_with("-") && word.size() > 1) {
      return Fail(Errorf("unknown shorthand flag: '{}' in {}", word[1], word));
    }
  }
  if (command.Runnable() || extra.empty()) return {};
  unknown_command = true;
  return Fail(Errorf("unknown command \"{}\" for \"{}\"", extra.front(), command.Path()));
}

// The parser's complaint in the usual wording of command-line tools.
Error ParseErrorText(const CLI::ParseError& error) {
  std::string text = error.what();
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return Errorf("flag needs an argument: {}", text.substr(0, text.find(':')));
  }
  return Error(text);
}

int Report(const Command& command, const Error& error, bool unknown_command) {
  // Errors carry texts from outside (a service's message, a file's path):
  // none of their control characters reaches the terminal.
  const std::string message = utils::PrintableText(error.message());
  std::cerr << "Error: " << message << "\n";
  if (unknown_command) {
    std::cerr << "Run '" << command.Path() << " --help' for usage.\n";
  } else {
    std::cerr << command.UsageText() << "\n";
  }
  std::cerr << message << std::endl;
  return 1;
}

}  // namespace

int Execute(int argc, char** argv) {
  // A closed pipe shows up as a write error where it happens.
  std::signal(SIGPIPE, SIG_IGN);
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << "zelvo " << build::kVersion << " (" << build::kCommit << ")\n";
    return 0;
  }
  CLI::App app("", "zelvo");
  Command root(&app, nullptr, kRootShort, kRootLong);
  GlobalFlags globals;
  const CommandsNamed named(argc, argv);
  BuildTree(root, globals, named);
  named.AcceptHelpFlags(root);

  if (argc >= 2 && std::string_view(argv[1]) == "help") {
    PrintHelpFor(root, std::vector<std::string>(argv + 2, argv + argc));
    return 0;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return Report(*SelectedCommand(root), ParseErrorText(error), false);
  }

  Command& command = *SelectedCommand(root);
  if (command.HelpRequested()) {
    std::cout << command.HelpText();
    return 0;
  }
  bool unknown_command = false;
  if (auto checked = CheckExtraWords(command, unknown_command); !checked) {
    return Report(command, checked.error(), unknown_command);
  }
  if (!command.Runnable()) {
    std::cout << command.HelpText();
    return 0;
  }
  // Until a command runs, an interrupt may simply end the process.
  WatchInterrupts();
  if (auto result = command.GetAction()(ProcessEdges()); !result) {
    Report(command, result.error(), false);
    // An interrupted command ends with the shell's status for that signal.
    return InterruptSignal() != 0 ? 128 + InterruptSignal() : 1;
  }
  return 0;
}

}  // namespace zelvo::cmd
