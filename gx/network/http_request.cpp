/*
 * Copies a request's body bytes and keeps a counted reference to its callback target.
 */
#include "gx/network/http_request.h"

namespace gx::network {

HttpRequest::~HttpRequest()
{
    if (m_target)
        m_target->release();
}

void HttpRequest::setRequestData(const char* data, size_t length)
{
    if (!data)
        length = 0;
    m_requestData.assign(data, data + length);
}

void HttpRequest::setResponseCallback(Ref* target, Selector selector)
{
    // Retained before the old one is released, so setting the same target again cannot destroy it.
    if (target)
        target->retain();
    if (m_target)
        m_target->release();
    m_target = target;
    m_selector = selector;
}

} // namespace gx::network
