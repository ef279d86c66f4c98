/*
 * Converts cloud agent records to JSON and back through tables that pair each JSON name with a
 * member. Encoding and decoding share the tables, so a row added to one takes effect in both
 * directions. A detail is a flat object: it is written from the summary and package tables joined
 * together, and read in two passes over the same value.
 */
#include "cloud/cloud_agent_records.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

// Decoding holds texts to kMaxShortText, 64 KiB, unless a row sets its own limit: Within raises
// "content" to 8 MiB because it carries a long package text.
constexpr auto kSummaryFields = std::tuple{
    Always("slug", &CloudAgentSummary::slug),
    Always("name", &CloudAgentSummary::name),
    Always("role", &CloudAgentSummary::role),
    Always("description", &CloudAgentSummary::description),
    OmitEmpty("version", &CloudAgentSummary::version),
    OmitEmpty("runtime", &CloudAgentSummary::runtime),
    OmitEmpty("type", &CloudAgentSummary::type),
    OmitEmpty("phase", &CloudAgentSummary::phase),
    OmitEmpty("checksum", &CloudAgentSummary::checksum),
    OmitEmpty("content", &CloudAgentSummary::content).Within(kMaxPackageText),
    Always("packagePath", &CloudAgentSummary::package_path),
};

constexpr auto kAgentFileFields = std::tuple{
    Always("path", &CloudAgentFile::path),
    Always("content", &CloudAgentFile::content).Within(kMaxPackageText),
};

// After the summary's members, at the same level.
constexpr auto kPackageFields = std::tuple{
    Always("instructions", &CloudAgentDetail::instructions).Within(kMaxPackageText),
    NullWhenEmpty("packageFiles", &CloudAgentDetail::package_files),
    Always("globalInstructions", &CloudAgentDetail::global_instructions).Within(kMaxPackageText),
};

}  // namespace

void to_json(utils::OrderedJson& json, const CloudAgentSummary& r) { json = EncodeRecord(r, kSummaryFields); }
void to_json(utils::OrderedJson& json, const CloudAgentFile& r) { json = EncodeRecord(r, kAgentFileFields); }
void to_json(utils::OrderedJson& json, const CloudAgentDetail& r) {
  // The summary's member pointers are applied to a CloudAgentDetail here, so that type has to
  // remain derived from CloudAgentSummary.
  json = EncodeRecord(r, std::tuple_cat(kSummaryFields, kPackageFields));
}

void DecodeValue(const utils::Json& value, CloudAgentSummary& r) {
  DecodeRecord(value, "CloudAgent", r, kSummaryFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, CloudAgentFile& r) {
  DecodeRecord(value, "CloudAgentFile", r, kAgentFileFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, CloudAgentDetail& r) {
  // Fills the summary part first; the package members at the same level are left to the second
  // pass.
  DecodeRecord(value, "CloudAgent", r, kSummaryFields, kMaxShortText);
  // The answer is an object, so the list cap in its AnswerShape does not apply and the files are
  // counted here, before the second pass builds a record for each. 2000 files pass and 2001 are
  // refused; a missing or non-array member goes on to DecodeRecord.
  if (const auto files = value.find("packageFiles"); files != value.end() && files->is_array() &&
                                                      files->size() > kMaxPackageFiles) {
    throw DecodeError(fmt::format("CloudAgentDetail.packageFiles com mais de {} arquivos", kMaxPackageFiles));
  }
  DecodeRecord(value, "CloudAgentDetail", r, kPackageFields, kMaxShortText);
}

}  // namespace zelvo::cloud
