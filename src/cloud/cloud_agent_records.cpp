#include "cloud/cloud_agent_records.hpp"

#include "cloud/answer_limits.hpp"
#include "cloud/record_fields.hpp"

namespace zelvo::cloud {
namespace {

constexpr auto kSummaryFields = std::tuple{
    Always("slug", &CloudAgentSummary::Slug),
    Always("name", &CloudAgentSummary::Name),
    Always("role", &CloudAgentSummary::Role),
    Always("description", &CloudAgentSummary::Description),
    OmitEmpty("version", &CloudAgentSummary::Version),
    OmitEmpty("runtime", &CloudAgentSummary::Runtime),
    OmitEmpty("type", &CloudAgentSummary::Type),
    OmitEmpty("phase", &CloudAgentSummary::Phase),
    OmitEmpty("checksum", &CloudAgentSummary::Checksum),
    OmitEmpty("content", &CloudAgentSummary::Content).Within(kMaxPackageText),
    Always("packagePath", &CloudAgentSummary::PackagePath),
};

constexpr auto kAgentFileFields = std::tuple{
    Always("path", &CloudAgentFile::Path),
    Always("content", &CloudAgentFile::Content).Within(kMaxPackageText),
};

// After the summary's members, at the same level.
constexpr auto kPackageFields = std::tuple{
    Always("instructions", &CloudAgentDetail::Instructions).Within(kMaxPackageText),
    NullWhenEmpty("packageFiles", &CloudAgentDetail::PackageFiles),
    Always("globalInstructions", &CloudAgentDetail::GlobalInstructions).Within(kMaxPackageText),
};

}  // namespace

void to_json(utils::OrderedJson& json, const CloudAgentSummary& r) { json = EncodeRecord(r, kSummaryFields); }
void to_json(utils::OrderedJson& json, const CloudAgentFile& r) { json = EncodeRecord(r, kAgentFileFields); }
void to_json(utils::OrderedJson& json, const CloudAgentDetail& r) {
  json = EncodeRecord(r, std::tuple_cat(kSummaryFields, kPackageFields));
}

void DecodeValue(const utils::Json& value, CloudAgentSummary& r) {
  DecodeRecord(value, "CloudAgent", r, kSummaryFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, CloudAgentFile& r) {
  DecodeRecord(value, "CloudAgentFile", r, kAgentFileFields, kMaxShortText);
}
void DecodeValue(const utils::Json& value, CloudAgentDetail& r) {
  DecodeRecord(value, "CloudAgent", r, kSummaryFields, kMaxShortText);
  if (const auto files = value.find("packageFiles"); files != value.end() && files->is_array() &&
                                                      files->size() > kMaxPackageFiles) {
    throw DecodeError(fmt::format("CloudAgentDetail.packageFiles com mais de {} arquivos", kMaxPackageFiles));
  }
  DecodeRecord(value, "CloudAgentDetail", r, kPackageFields, kMaxShortText);
}

}  // namespace zelvo::cloud
