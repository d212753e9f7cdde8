#pragma once
// One HTTP GET of a small JSON answer, made away from the main thread and answered on it. The
// desktop uses its own HTTP client on a worker thread; the browser uses the page's fetch, which
// answers on the main thread by itself (the service must send CORS headers to the page).
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Quorvane::Engine {

class EngineCore;

struct HttpRequest {
    std::string schemeHostPort;  // "http://127.0.0.1:8080"
    std::string path;            // "/config/abc?userAttributes=..."
    int connectSeconds = 3;      // to connect
    int readSeconds = 3;         // for each read, and with connectSeconds the whole request's deadline
    std::size_t maxBytes = 64 * 1024;
};

struct HttpAnswer {
    std::string url;
    std::string error;  // empty when a status and a body arrived
    int status = 0;
    std::string body;
};

// Where an answer goes: the engine whose main thread runs `report`. Emptied when the asker goes,
// so a late answer reaches nobody.
struct HttpMailbox {
    std::mutex mutex;
    EngineCore* engine = nullptr;
};

// Starts the request. `report` runs on the main thread in a later frame, unless the mailbox has
// been emptied by then. Errors are short phrases for a log line: "no server answers at that
// address", "the answer took too long", "status 404", "the answer is larger than 64 KiB".
void HttpGet(HttpRequest request, std::shared_ptr<HttpMailbox> box, std::function<void(HttpAnswer)> report);

// Hands an answer to the mailbox's engine, to run `report` at the start of its next frame.
void DeliverHttpAnswer(const std::shared_ptr<HttpMailbox>& box, std::function<void(HttpAnswer)> report,
                       HttpAnswer answer);

}  // namespace Quorvane::Engine
