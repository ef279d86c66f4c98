/*
 * Attaches a status to an error as its payload and reads it back for the answer. The payload alone
 * decides what is shown: a ServiceError's text reaches the client even with code 500, while an
 * error without one is replaced.
 */
#include "cloud_service/service_error.hpp"

#include "utils/json.hpp"

namespace zelvo::cloud_service {

Error ServiceError(int code, std::string message) {
  return Error(std::move(message)).WithPayload(ServiceStatus{code});
}

int StatusOf(const Error& error) {
  const ServiceStatus* status = PayloadOf<ServiceStatus>(error);
  return status != nullptr ? status->code : 500;
}

std::string PublicMessage(const Error& error) {
  if (PayloadOf<ServiceStatus>(error) == nullptr) return "Erro interno do Zelvo Cloud; tente novamente.";
  return error.message();
}

std::string ErrorBody(const Error& error) {
  utils::OrderedJson body = utils::OrderedJson::object();
  body["message"] = PublicMessage(error);
  return utils::DumpJSON(body);
}

}  // namespace zelvo::cloud_service
