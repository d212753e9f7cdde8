/*
 * Posts a finished answer to the mailbox's engine under the mailbox's mutex, so the engine cannot
 * be cleared between check and post.
 */
#include "platform/services/HttpGet.h"

#include "platform/scene/Engine.h"

namespace Quorvane::Engine {

void DeliverHttpAnswer(const std::shared_ptr<HttpMailbox>& box, std::function<void(HttpAnswer)> report,
                       HttpAnswer answer) {
    std::lock_guard lock(box->mutex);
    if (box->engine)
        box->engine->Post(
            [report = std::move(report), answer = std::move(answer)]() mutable { report(std::move(answer)); });
}

}  // namespace Quorvane::Engine
