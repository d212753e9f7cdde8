// The desktop's request: cpp-httplib on a worker thread, with a watchdog that cuts the connection
// when the whole request's deadline passes (a server may trickle its headers a byte at a time).
#include "platform/services/HttpGet.h"

#include <httplib.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <system_error>
#include <thread>

namespace Quorvane::Engine {

namespace {

// Fetch turns to this last, when neither the size limit, the deadline nor a status other than 200
// explains the failure.
std::string Reason(httplib::Error e) {
    switch (e) {
        case httplib::Error::Connection:
            return "no server answers at that address";
        case httplib::Error::ConnectionTimeout:
            return "connecting took too long";
        case httplib::Error::Read:
            return "no answer in time (or the connection broke)";
        case httplib::Error::Write:
            return "the request could not be sent";
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLServerVerification:
            return "no secure connection could be made";
        default:
            return "the request failed (" + httplib::to_string(e) + ")";
    }
}

std::string TooLarge(std::size_t maxBytes) {
    return "the answer is larger than " + std::to_string(maxBytes / 1024) + " KiB";
}

// Stops a client when the deadline passes, unless the request finished first.
class Watchdog {
public:
    Watchdog(httplib::Client& client, std::chrono::steady_clock::time_point deadline)
        : mThread([this, &client, deadline] {
              std::unique_lock lock(mMutex);
              // The predicate covers a wake-up without cause and a Finish that ran before this
              // thread got here: with mFinished already set, the wait returns at once. The lock
              // stays held through stop(), so Finish cannot return while the client is still in
              // use here.
              if (mDone.wait_until(lock, deadline, [this] { return mFinished; })) return;
              mFired = true;
              client.stop();
          }) {}
    // Covers leaving Fetch by an exception: destroying a thread that is still joinable would end
    // the program. After an explicit Finish there is nothing left to join.
    ~Watchdog() { Finish(); }
    // Call when the request has returned; true when the deadline had cut it.
    bool Finish() {
        {
            std::lock_guard lock(mMutex);
            mFinished = true;
        }
        mDone.notify_all();
        if (mThread.joinable()) mThread.join();
        // Needs no lock: the thread that writes mFired has been joined.
        return mFired;
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mFinished = false, mFired = false;
    // Declared last because members are built in this order, and the thread uses the mutex, the
    // condition and the flags as soon as it starts.
    std::thread mThread;
};

HttpAnswer Fetch(const HttpRequest& request) {
    HttpAnswer answer;
    answer.url = request.schemeHostPort + request.path;
    httplib::Client client(request.schemeHostPort);
    if (!client.is_valid()) {
        answer.error = "the address cannot be used";
        return answer;
    }
    client.set_connection_timeout(request.connectSeconds);
    client.set_read_timeout(request.readSeconds);
    client.set_write_timeout(request.readSeconds);
    bool tooLarge = false;
    int status = 0;
    // With 3 seconds to connect and 3 to read, the whole request is cut after 6, however often
    // arriving bytes restart the read timeout.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(request.connectSeconds + request.readSeconds);
    Watchdog watchdog(client, deadline);
    auto res = client.Get(
        request.path, httplib::Headers{{"Accept", "application/json"}},
        [&](const httplib::Response& response) {
            status = response.status;
            if (response.status != 200) return false;
            if (response.has_header("Content-Length")) {
                std::uint64_t length = 0;
                const std::string v = response.get_header_value("Content-Length");
                auto r = std::from_chars(v.data(), v.data() + v.size(), length);
                // A length that does not parse, or overflows 64 bits, is ignored here; the count
                // in the body handler still holds the limit.
                if (r.ec == std::errc() && length > request.maxBytes) {
                    tooLarge = true;
                    return false;
                }
            }
            return true;
        },
        [&](const char* data, std::size_t length) {
            // Tested before appending, so the body stays within the limit: with 65536 allowed,
            // 65000 held and 600 arriving make 65600 and end the transfer.
            if (answer.body.size() + length > request.maxBytes) {
                tooLarge = true;
                return false;
            }
            answer.body.append(data, length);
            return true;
        });
    const bool late = watchdog.Finish();
    // A handler that returns false leaves res empty, so a 404 is known here through the status the
    // response handler noted.
    answer.status = res ? res->status : status;
    // The size and the deadline come first because both cut the request, which would otherwise
    // read as a plain connection failure.
    if (tooLarge)
        answer.error = TooLarge(request.maxBytes);
    else if (late)
        answer.error = "the answer took too long";
    else if (answer.status != 0 && answer.status != 200)
        answer.error = "status " + std::to_string(answer.status);
    else if (!res)
        answer.error = Reason(res.error());
    return answer;
}

}  // namespace

void HttpGet(HttpRequest request, std::shared_ptr<HttpMailbox> box, std::function<void(HttpAnswer)> report) {
    std::thread([request = std::move(request), box = std::move(box), report = std::move(report)]() mutable {
        DeliverHttpAnswer(box, std::move(report), Fetch(request));
    }).detach();
}

}  // namespace Quorvane::Engine
