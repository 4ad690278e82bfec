/*
 * Counts a service's running transfers under one mutex, so that an end can wait for the list to
 * become empty. An owner calls begin, does its work while looking at the transfer's cancel flag,
 * and then calls finish, which wakes the waiting end. Cancelling only sets flags: a transfer
 * leaves the list through finish alone.
 */
#include "gx/network/transfer_list.h"

#include "gx/base/log.h"
#include "gx/network/network_end.h"

#include <algorithm>
#include <utility>

namespace gx::network {

TransferList::TransferList(std::string service, std::string noun, std::string nouns)
    : m_service(std::move(service)), m_noun(std::move(noun)), m_nouns(std::move(nouns))
{
}

const char* TransferList::counted(size_t count) const
{
    return (count == 1 ? m_noun : m_nouns).c_str();
}

std::shared_ptr<TransferList::Transfer> TransferList::begin(std::string what)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transfers.push_back(std::make_shared<Transfer>(std::move(what), m_refusing || hasNetworkEnded()));
    // One begun while an end cancels is cancelled too: its exchange stops at its first look.
    if (m_cancelling)
        m_transfers.back()->m_cancel.store(true);
    return m_transfers.back();
}

void TransferList::finish(const std::shared_ptr<Transfer>& transfer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find(m_transfers.begin(), m_transfers.end(), transfer);
    // A transfer no longer listed is left alone, so a second finish erases nothing.
    if (it != m_transfers.end())
        m_transfers.erase(it);
    m_changed.notify_all();
}

void TransferList::setRefusing(bool refusing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusing = refusing;
}

bool TransferList::isRefusing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refusing || hasNetworkEnded();
}

bool TransferList::cancelAndWait(std::chrono::milliseconds patience, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto ended = [this] { return m_transfers.empty(); };
    // The wait releases the mutex, so begin and finish go on meanwhile. A patience of zero just
    // tests the list once and goes straight to the cancel.
    if (m_changed.wait_for(lock, patience, ended))
        return true;
    if (patience.count() > 0)
        gx::log("%s: the end cancels the %zu %s still running after %lld ms", m_service.c_str(), m_transfers.size(),
                counted(m_transfers.size()), static_cast<long long>(patience.count()));
    for (const std::shared_ptr<Transfer>& transfer : m_transfers)
        transfer->m_cancel.store(true);
    // Set under the same hold of the mutex as the loop above, so a transfer is either cancelled by
    // the loop or sees this flag in begin.
    m_cancelling = true;
    const bool done = m_changed.wait_for(lock, limit, ended);
    m_cancelling = false;
    if (done)
        return true;
    std::string left;
    for (const std::shared_ptr<Transfer>& transfer : m_transfers)
        left += (left.empty() ? "" : ", ") + transfer->what() + " (" + transfer->m_stage.load() + ")";
    gx::log("%s: the end leaves %zu %s still running %lld ms after the cancel, which stays asked: %s",
            m_service.c_str(), m_transfers.size(), counted(m_transfers.size()), static_cast<long long>(limit.count()),
            left.c_str());
    return false;
}

} // namespace gx::network
