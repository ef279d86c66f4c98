// zelvo-cloud: the self-hostable Zelvo Cloud service. Its own program, not a
// command of zelvo, so that zelvo's start-up never loads the database, TLS
// and password-hash libraries the service needs.
//   zelvo-cloud [--data DIR | --database URL] [--addr HOST:PORT] [--tls-cert F --tls-key F]
//   zelvo-cloud publish-agent FOLDER [--data DIR | --database URL]
#include <sys/stat.h>

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cloud_server/serve.hpp"

namespace {

void AddStoreOptions(CLI::App& app, zelvo::cloud_server::ServerOptions& options) {
  app.add_option("--data", options.data_dir,
                 "pasta de dados: o banco SQLite zelvo-cloud.db fica nela (padrão: a pasta atual)");
  app.add_option("--database", options.database_url,
                 "banco de dados: sqlite:CAMINHO, ou postgresql://usuário@host/banco (no lugar de --data)");
}

}  // namespace

int main(int argc, char** argv) {
  // The database, its journal and its WAL hold password hashes and every
  // team's notes: whatever folder they land in, they are the owner's alone.
  ::umask(077);
  zelvo::cloud_server::ServerOptions options;
  CLI::App app{"Zelvo Cloud: contas, workspaces de equipe, sincronização e agentes de nuvem", "zelvo-cloud"};
  app.set_help_flag("-h,--help", "mostra esta ajuda");
  AddStoreOptions(app, options);
  app.add_option("--addr", options.address, "endereço de escuta HOST:PORTA (padrão: 127.0.0.1:8787)");
  app.add_option("--tls-cert", options.tls_certificate, "certificado TLS (PEM, com a cadeia)");
  app.add_option("--tls-key", options.tls_key, "chave privada TLS (PEM)");
  app.add_flag("--allow-plain-http", options.allow_plain_http,
               "aceita HTTP sem TLS num endereço que não é de loopback (senhas e tokens passam abertos)");
  app.add_option("--max-pull-bytes", options.max_pull_bytes, "tamanho a partir do qual uma resposta de pull é cortada")
      ->group("");
  app.add_option("--max-push-mib", options.max_push_mib,
                 "maior push aceito, em MiB (padrão 512): o primeiro envio de uma pasta leva todas as notas")
      ->check(CLI::Range(1, 4096));
  app.add_option("--max-push-files", options.max_push_files, "mais arquivos aceitos num push (padrão 100000)")
      ->check(CLI::Range(1, 10000000));
  app.add_option("--database-connections", options.database_connections, "conexões abertas com o banco")
      ->check(CLI::Range(1, 64));
  app.add_flag("--test-limits", options.test_limits, "hash de senha mínimo e sem limite de contas (só para testes)")
      ->group("");

  std::string folder;
  CLI::App* publish = app.add_subcommand("publish-agent", "publica um pacote de agente de nuvem no catálogo");
  publish->add_option("folder", folder, "pasta do pacote (agent.json, instructions.md, ...)")->required();
  AddStoreOptions(*publish, options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }
  if (publish->parsed()) return zelvo::cloud_server::PublishAgent(options, folder);
  return zelvo::cloud_server::Serve(options);
}
