// What one synchronisation did, file by file and in counts.
#pragma once

#include <string>
#include <vector>

#include "edges/clock.hpp"
#include "utils/json.hpp"

namespace zelvo::workspace {

struct SyncOptions {
  bool dry_run = false;  // report what would happen; change neither folder nor workspace
  // The time the conflict folders, the manifest and the state name (the
  // command's clock).
  edges::ClockPtr clock = edges::SystemClock();
};

struct SyncEvent {
  std::string status;   // "status"
  std::string path;     // "path": the relative path
  std::string message;  // "message"
};

struct SyncSummary {
  long long created = 0;          // "created"
  long long updated = 0;          // "updated"
  long long pulled = 0;           // "pulled"
  long long conflicts = 0;        // "conflicts"
  long long unchanged = 0;        // "unchanged"
  long long skipped = 0;          // "skipped"
  std::vector<SyncEvent> events;  // "events", in the order they happened

  void Add(std::string status, std::string path, std::string message) {
    events.push_back(SyncEvent{std::move(status), std::move(path), std::move(message)});
  }
};

// The summary as the studio bridge sends it.
utils::OrderedJson SummaryJSON(const SyncSummary& summary);

// Event messages.
namespace sync_messages {
inline constexpr const char* kPulled = "Arquivo remoto aplicado localmente.";
inline constexpr const char* kWouldPull = "Arquivo remoto seria aplicado localmente.";
inline constexpr const char* kPullConflict = "Arquivo local preservado; versão remota salva em AI/Conflicts.";
inline constexpr const char* kSkipped = "Arquivo preservado por conflito; resolva manualmente antes de enviar.";
inline constexpr const char* kWouldUpdate = "Arquivo local seria enviado ao Workspace.";
inline constexpr const char* kWouldCreate = "Arquivo local seria criado no Workspace.";
inline constexpr const char* kCreated = "Arquivo enviado ao Workspace.";
inline constexpr const char* kUpdated = "Nova versão enviada ao Workspace.";
inline constexpr const char* kPushConflict = "Conflito remoto preservado em AI/Conflicts.";
inline constexpr const char* kRefusedPath = "Caminho remoto recusado: fora dos arquivos sincronizados; nada foi gravado.";
inline constexpr const char* kBlockedPath =
    "Caminho remoto recusado: passa por um link simbólico ou por algo que não é um arquivo; nada foi gravado.";
inline constexpr const char* kInvalidName = "Nome de arquivo não é UTF-8 válido; arquivo não sincronizado.";
inline constexpr const char* kInvalidContent = "Conteúdo não é UTF-8 válido; arquivo não sincronizado.";
inline constexpr const char* kNameClash =
    "Outro arquivo local tem um nome que o Workspace confundiria com este; nenhum dos dois é sincronizado.";
inline constexpr const char* kSymbolicLink = "Link simbólico; o Zelvo não lê nem envia o que há do outro lado.";
inline constexpr const char* kRemoteInvalidText =
    "Arquivo remoto com texto inválido (UTF-8 ou caractere de controle); nada foi gravado.";
inline constexpr const char* kRemoteTooLarge = "Arquivo remoto maior que o limite de 2 MiB; nada foi gravado.";
inline constexpr const char* kRemoteMalformed = "Registro remoto malformado; nada foi gravado.";
inline constexpr const char* kNameTooLong = "Nome longo demais para o sistema de arquivos; nada foi gravado.";
}  // namespace sync_messages

}  // namespace zelvo::workspace
