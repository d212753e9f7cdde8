// The store's binary tree decoder on arbitrary bytes: it must never crash or read past the data,
// a failure must say why, and whatever it accepts must encode and decode again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "platform/json/JsonBinary.h"

using Quorvane::Engine::JsonBinary;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto decoded = JsonBinary::Decode(std::span<const std::uint8_t>(data, size));
    if (!decoded) {
        FUZZ_CHECK(decoded.node.IsNone());
        FUZZ_CHECK(decoded.message.rfind("Error deserializing JSON. ", 0) == 0);
        FUZZ_CHECK(decoded.offset <= size);
        if (decoded.error == JsonBinary::Error::UnknownTag)
            FUZZ_CHECK(decoded.unknownTag == 0 || decoded.unknownTag > 7);
        return 0;
    }
    FUZZ_CHECK(decoded.message.empty());
    FUZZ_CHECK(decoded.bytesRead >= 1 && decoded.bytesRead <= size);

    // The bytes of an accepted tree read back to a tree with the same bytes.
    const std::vector<std::uint8_t> once = JsonBinary::Encode(decoded.node);
    auto again = JsonBinary::Decode(once);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.bytesRead == once.size());
    FUZZ_CHECK(JsonBinary::Encode(again.node) == once);
    // The JSON text writer copes with every decoded tree.
    (void)decoded.node.ToJson(true);
    return 0;
}
