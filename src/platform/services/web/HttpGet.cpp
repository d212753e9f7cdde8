// The browser's request: the page's fetch through emscripten's fetch API, which answers on the
// main thread. One deadline for the whole request and the same size bound.
#include "platform/services/HttpGet.h"

#include <cstring>
#include <emscripten/fetch.h>

namespace Quorvane::Engine {

namespace {

struct Pending {
    HttpRequest request;
    std::shared_ptr<HttpMailbox> box;
    std::function<void(HttpAnswer)> report;
    HttpAnswer answer;
    bool tooLarge = false;
};

void Done(emscripten_fetch_t* fetch, bool succeeded) {
    auto* p = static_cast<Pending*>(fetch->userData);
    HttpAnswer& a = p->answer;
    a.status = fetch->status;
    if (p->tooLarge || fetch->numBytes > p->request.maxBytes) {
        a.error = "the answer is larger than " + std::to_string(p->request.maxBytes / 1024) + " KiB";
    } else if (succeeded && fetch->status == 200) {
        a.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    } else if (fetch->status == 0) {
        // The page learns no more than this: no server, a refused cross-origin answer, or the deadline.
        a.error = fetch->readyState == 4 && std::strstr(fetch->statusText, "Timeout")
                      ? "the answer took too long"
                      : "no server answers at that address (or it does not allow this page)";
    } else if (fetch->status != 200) {
        a.error = "status " + std::to_string(fetch->status);
    }
    emscripten_fetch_close(fetch);
    DeliverHttpAnswer(p->box, std::move(p->report), std::move(a));
    delete p;
}

void OnSuccess(emscripten_fetch_t* fetch) { Done(fetch, true); }
void OnError(emscripten_fetch_t* fetch) { Done(fetch, false); }
// The answer is judged by its size when it is complete; noted here as soon as its length is known.
void OnProgress(emscripten_fetch_t* fetch) {
    auto* p = static_cast<Pending*>(fetch->userData);
    if (fetch->totalBytes > p->request.maxBytes || fetch->dataOffset + fetch->numBytes > p->request.maxBytes)
        p->tooLarge = true;
}

}  // namespace

void HttpGet(HttpRequest request, std::shared_ptr<HttpMailbox> box, std::function<void(HttpAnswer)> report) {
    auto* p = new Pending{std::move(request), std::move(box), std::move(report), {}, false};
    p->answer.url = p->request.schemeHostPort + p->request.path;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(p->request.connectSeconds + p->request.readSeconds) * 1000;
    static const char* headers[] = {"Accept", "application/json", nullptr};
    attr.requestHeaders = headers;
    attr.userData = p;
    attr.onsuccess = OnSuccess;
    attr.onerror = OnError;
    attr.onprogress = OnProgress;
    emscripten_fetch(&attr, p->answer.url.c_str());
}

}  // namespace Quorvane::Engine
