#pragma once
// The binary tree encoding (the format of "store.dat"): one node, a tag byte and a
// payload; multi-byte numbers little-endian; strings as a 7-bit variable-length byte count
// followed by the UTF-8 bytes.
//
//   tag 1 Array        int32 count N, then N nodes
//   tag 2 Class        int32 count N, then N times key (string), value (node)
//   tag 3 Value        string
//   tag 4 IntValue     int32
//   tag 5 DoubleValue  binary64
//   tag 6 BoolValue    one byte (0 false, anything else true)
//   tag 7 FloatValue   binary32
//
// Encoding a value node picks its tag by the text round trips (see ValueTag).
// Null nodes are value nodes with empty text (tag 3, reading back as an empty text).
//
// Decoding untrusted bytes never crashes, never recurses and allocates in proportion to the input:
// an unknown tag, data that ends inside a node or a count or length that cannot fit in the rest of
// the data give a failure with a reason. Bytes after the root node are ignored.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/JsonNode.h"

namespace Quorvane::Engine {

class JsonBinary {
public:
    enum class Tag : std::uint8_t {
        Array = 1,
        Class = 2,
        Value = 3,
        IntValue = 4,
        DoubleValue = 5,
        BoolValue = 6,
        FloatValue = 7,
    };

    enum class Error {
        None,
        UnknownTag,  // a tag byte 0 or above 7; unknownTag holds it
        Truncated,   // the data ends inside a node
        BadLength,   // a count or string length that cannot fit in the remaining data
    };

    struct DecodeResult {
        JsonNode node;  // the root; a None node on failure
        Error error = Error::None;
        // Empty on success. For an unknown tag exactly "Error deserializing JSON. Unknown tag: " and
        // the number; other failures also start with "Error deserializing JSON. ".
        std::string message;
        int unknownTag = -1;        // the offending tag byte for Error::UnknownTag, else -1
        std::size_t offset = 0;     // byte offset where the failure was found
        std::size_t bytesRead = 0;  // bytes taken by the root node on success
        bool ok() const { return error == Error::None; }
        explicit operator bool() const { return ok(); }
    };

    // The bytes of root (usually an object). A None node is written like Null.
    static std::vector<std::uint8_t> Encode(const JsonNode& root);
    // Appends the bytes of root to out.
    static void Encode(const JsonNode& root, std::vector<std::uint8_t>& out);

    // Reads one node from the start of bytes.
    static DecodeResult Decode(std::span<const std::uint8_t> bytes);
    static DecodeResult Decode(std::string_view bytes);

    // The tag a value node with this text is written with: the first of IntValue,
    // FloatValue, DoubleValue, BoolValue whose text round trip (JsonText::To* then From*) gives
    // the text back exactly, else Value. "7" -> IntValue, "007" -> Value, "1.5" -> FloatValue,
    // "true" -> BoolValue, "True" -> Value.
    static Tag ValueTag(std::string_view text);

private:
    class Decoder;  // reads the tree for Decode, in JsonBinary.cpp
};

}  // namespace Quorvane::Engine
