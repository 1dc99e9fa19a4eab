#pragma once
// One SOAP call to a camera service over the project's blocking HTTP layer,
// and the reading of its HTTP answer into the expected response element or a
// failure kind with its detail.
//
// Threads: free functions; the connection pool may be shared between threads.

#include <QString>

#include "http/http_connection_pool.h"
#include "http/http_request.h"
#include "inputs/onvif/camera_failure.h"
#include "inputs/onvif/xml_element.h"

namespace corvexa::inputs::onvif {

struct SoapCallResult {
  CameraFailure failure = CameraFailure::none;
  XmlElement answer;  // none: the {service}<operation>Response element
  QString detail;     // otherwise: the cause, without the camera's name
};

// The answer of `response` to `operation` of the service with namespace
// `service_ns`: a SOAP fault (refused credentials or another), an answer
// that is not the expected element, or the transfer's own failure.
SoapCallResult read_soap_call(const http::Response& response, const QString& service_ns,
                              const QString& operation);

// Posts `envelope` to `url` through `connections` and reads the answer.
SoapCallResult perform_soap_call(http::ConnectionPool& connections, const QString& url,
                                 const QByteArray& envelope, const http::Timeouts& timeouts,
                                 const QString& service_ns, const QString& operation);

}  // namespace corvexa::inputs::onvif
