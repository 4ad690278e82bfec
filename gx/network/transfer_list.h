#pragma once
// gx::network::TransferList: the transfers a network service has under way, so that its end can cancel them, wait for
// them and name the ones it leaves.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace gx::network {

/**
 * The transfers of one service (the HTTP client's requests, the URL session's tasks), each counted from its start
 * until its end. A transfer's cancel, once asked, stays asked until the transfer has ended: one that looks at it late
 * still stops. While the list refuses (its owner's end runs, or the network has ended: hasNetworkEnded) a transfer is
 * still counted, so the end waits for its failure to be told, but it never reaches the network. Any thread.
 */
class TransferList
{
public:
    /** One transfer: what it is (for log lines), whether it was refused, its cancel and where it is. */
    class Transfer
    {
    public:
        explicit Transfer(std::string what, bool refused) : m_what(std::move(what)), m_refused(refused) {}
        const std::string& what() const { return m_what; }
        /** Asked while the list refused: its owner tells it failed and does not start it. */
        bool isRefused() const { return m_refused; }
        /** Set once an end cancels it; never cleared. */
        const std::atomic<bool>* cancel() const { return &m_cancel; }
        /** Where it is, as the end's log line says why it is left ("its exchange runs"); a literal. */
        void setStage(const char* stage) { m_stage.store(stage); }

    private:
        friend class TransferList;
        const std::string m_what;
        const bool m_refused;
        std::atomic<bool> m_cancel{false};
        std::atomic<const char*> m_stage{"its exchange runs"};
    };

    /** service names the owner in log lines ("HttpClient", "URLSession"); noun and nouns are what it calls one
     *  transfer and more. */
    TransferList(std::string service, std::string noun, std::string nouns);
    TransferList(const TransferList&) = delete;
    TransferList& operator=(const TransferList&) = delete;

    /** A new transfer, refused while the list refuses. */
    std::shared_ptr<Transfer> begin(std::string what);
    /** The transfer has ended (its owner's last work for it is done). */
    void finish(const std::shared_ptr<Transfer>& transfer);

    /** While on (an owner's end runs), every transfer begun is refused; so is every one once the network has ended. */
    void setRefusing(bool refusing);
    /** Whether a transfer begun now is refused. */
    bool isRefusing();

    /**
     * Waits up to patience for every transfer to end by itself, then cancels those still running and waits up to
     * limit more. True when all ended; else false, with one log line naming each transfer left and where it is
     * (their cancels stay asked). Transfers begun meanwhile are waited for too, and cancelled once the cancel began.
     */
    bool cancelAndWait(std::chrono::milliseconds patience, std::chrono::milliseconds limit);

private:
    const char* counted(size_t count) const;

    const std::string m_service;
    const std::string m_noun;
    const std::string m_nouns;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::list<std::shared_ptr<Transfer>> m_transfers;
    bool m_refusing = false;
    bool m_cancelling = false;
};

} // namespace gx::network
