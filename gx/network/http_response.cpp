/*
 * Keeps the request alive as long as its response, pairing one retain with one release.
 */
#include "gx/network/http_response.h"

#include "gx/network/http_request.h"

namespace gx::network {

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request)
{
    if (m_request)
        m_request->retain();
}

HttpResponse::~HttpResponse()
{
    if (m_request)
        m_request->release();
}

} // namespace gx::network
