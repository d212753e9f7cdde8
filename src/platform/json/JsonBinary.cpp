/*
 * Turns a JsonNode tree into tagged bytes and reads such bytes back into a tree. Writing walks the
 * tree depth first and appends tags, counts, keys and payloads to one byte vector; the tag of a
 * value comes from its text through the JsonText round trips, not from the node's kind. Reading
 * pairs a cursor, whose number reads check the bytes left, with a decoder that fills nodes in
 * place and records a failure in the caller's result. Both directions keep open containers on an
 * explicit stack, so deep nesting costs heap memory instead of call depth.
 */
#include "platform/json/JsonBinary.h"

#include <cstring>
#include <limits>
#include <memory>

namespace Quorvane::Engine {
namespace {

// The bits of one value as another type (std::bit_cast, which the web's library lacks).
template <typename To, typename From>
To BitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // Shifting puts the lowest byte first whatever the byte order of the machine: 0x01020304
    // becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutString(std::vector<std::uint8_t>& out, std::string_view s) {
    std::uint64_t n = s.size();
    // Writes the length 7 bits at a time, lowest group first, with the top bit set while more
    // groups follow. 300 gives AC 02: its low 7 bits are 2C, marked with 80, and 2 remains. The
    // body runs once even for an empty text, so length 0 still takes the one byte that ReadLength
    // expects.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(b);
    } while (n);
    out.insert(out.end(), s.begin(), s.end());
}
void PutTag(std::vector<std::uint8_t>& out, JsonBinary::Tag t) { out.push_back(static_cast<std::uint8_t>(t)); }

void PutValue(std::vector<std::uint8_t>& out, const std::string& text) {
    // The tag follows from the text alone, so a String node holding "7" is written as an integer
    // and decodes as a Number node. The conversions below lose nothing, since ValueTag picked a
    // tag whose round trip gives this same text.
    JsonBinary::Tag tag = JsonBinary::ValueTag(text);
    PutTag(out, tag);
    switch (tag) {
        case JsonBinary::Tag::IntValue:
            PutU32(out, static_cast<std::uint32_t>(JsonText::ToInt(text)));
            break;
        case JsonBinary::Tag::FloatValue:
            PutU32(out, BitCast<std::uint32_t>(JsonText::ToFloat(text)));
            break;
        case JsonBinary::Tag::DoubleValue:
            PutU64(out, BitCast<std::uint64_t>(JsonText::ToDouble(text)));
            break;
        case JsonBinary::Tag::BoolValue:
            out.push_back(JsonText::ToBool(text) ? 1 : 0);
            break;
        default:
            PutString(out, text);
            break;
    }
}

constexpr const char* kPrefix = "Error deserializing JSON. ";

// A forward cursor over bytes owned by the caller. Byte, U32 and U64 return false without moving
// when too little is left, so Pos still tells where the failed read began.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    std::size_t Pos() const { return pos_; }
    std::size_t Left() const { return bytes_.size() - pos_; }
    bool Byte(std::uint8_t& v) {
        if (Left() < 1) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (Left() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += 4;
        return true;
    }
    bool U64(std::uint64_t& v) {
        if (Left() < 8) return false;
        v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{bytes_[pos_ + i]} << (8 * i);
        pos_ += 8;
        return true;
    }
    // Precondition: n is at most Left(). Nothing is checked here; ReadString compares the length
    // first.
    void Take(std::size_t n, std::string& out) {
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
        pos_ += n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

JsonBinary::Tag JsonBinary::ValueTag(std::string_view text) {
    // The order matters, as a text can pass several tests: "7" also round-trips as a float, but
    // the integer is tried first. "3000000000" is outside the int range, so ToInt gives 0 and the
    // text "0" differs, but a float holds it exactly. "0.123456789" needs a double. Empty text
    // turns into "0" or "false" in the trials and so ends as Value.
    if (JsonText::FromInt(JsonText::ToInt(text)) == text) return Tag::IntValue;
    if (JsonText::FromFloat(JsonText::ToFloat(text)) == text) return Tag::FloatValue;
    if (JsonText::FromDouble(JsonText::ToDouble(text)) == text) return Tag::DoubleValue;
    if (JsonText::FromBool(JsonText::ToBool(text)) == text) return Tag::BoolValue;
    return Tag::Value;
}

std::vector<std::uint8_t> JsonBinary::Encode(const JsonNode& root) {
    std::vector<std::uint8_t> out;
    Encode(root, out);
    return out;
}

void JsonBinary::Encode(const JsonNode& root, std::vector<std::uint8_t>& out) {
    using Kind = JsonNode::Kind;
    auto isContainer = [](const JsonNode& n) { return n.kind_ == Kind::Object || n.kind_ == Kind::Array; };
    auto header = [&](const JsonNode& n) {
        PutTag(out, n.kind_ == Kind::Object ? Tag::Class : Tag::Array);
        // The count goes out before the children, and the decoder relies on it to know where the
        // container ends, as no end marker is written.
        PutU32(out, static_cast<std::uint32_t>(static_cast<std::int32_t>(n.children_.size())));
    };
    if (!isContainer(root)) {
        PutValue(out, root.text_);
        return;
    }
    struct Frame {
        const JsonNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    header(root);
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.node->children_.size()) {
            stack.pop_back();
            continue;
        }
        bool inObject = f.node->kind_ == Kind::Object;
        // next moves on before the child is pushed, so the parent resumes at the following sibling
        // once the child's frame is popped.
        const JsonNode& child = *f.node->children_[f.next++];
        if (inObject) PutString(out, child.key_);
        if (isContainer(child)) {
            header(child);
            stack.push_back({&child, 0});  // f is not used after this
        } else {
            PutValue(out, child.text_);
        }
    }
}

JsonBinary::DecodeResult JsonBinary::Decode(std::string_view bytes) {
    return Decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Reads one tree without recursion: the containers being filled wait on a stack, each with the
// number of children it still expects.
class JsonBinary::Decoder {
public:
    Decoder(std::span<const std::uint8_t> bytes, DecodeResult& result) : in_(bytes), result_(result) {}

    // The tree into root; false with the failure in the result.
    bool Read(JsonNode& root) {
        if (!ReadNode(root)) return false;
        while (!stack_.empty()) {
            // The top frame is the innermost open container. Its node pointer stays valid while
            // the tree grows, because children are owned through unique_ptr and a growing child
            // list moves just the pointers.
            Frame& f = stack_.back();
            if (f.remaining == 0) {
                stack_.pop_back();
                continue;
            }
            --f.remaining;
            JsonNode* target = NextChild(*f.node);  // f may be invalidated by ReadNode below
            if (!target || !ReadNode(*target)) return false;
        }
        return true;
    }
    std::size_t Pos() const { return in_.Pos(); }

private:
    using Kind = JsonNode::Kind;

    bool Fail(Error e, std::size_t at, std::string reason) {
        // The result's node is left untouched, so a failed decode hands back the default None
        // node.
        result_.error = e;
        result_.offset = at;
        result_.message = kPrefix + std::move(reason);
        return false;
    }
    bool Truncated(std::size_t at, const char* what) {
        return Fail(Error::Truncated, at,
                    "Unexpected end of data at byte " + std::to_string(at) + " while reading " + what);
    }
    bool InvalidLength(std::size_t at, const char* what) {
        return Fail(Error::BadLength, at, std::string("Invalid length of ") + what + " at byte " + std::to_string(at));
    }

    // The byte count in front of a string: 7 bits a byte, lowest first, at most 31 bits in all.
    bool ReadLength(std::size_t start, const char* what, std::uint32_t& length) {
        length = 0;
        for (int shift = 0;; shift += 7) {
            std::uint8_t b;
            if (!in_.Byte(b)) return Truncated(in_.Pos(), what);
            // The fifth byte starts at bit 28 and has room for 4 more bits. A higher bit, the
            // continuation bit included, is refused, which also ends the loop after at most five
            // bytes.
            if (shift == 28 && (b & 0xF0) != 0) return InvalidLength(start, what);
            length |= std::uint32_t{b & 0x7Fu} << shift;
            if (!(b & 0x80)) break;
        }
        // Five bytes can still fill 32 bits, so bit 31 is ruled out here.
        if (length > std::uint32_t(std::numeric_limits<std::int32_t>::max())) return InvalidLength(start, what);
        return true;
    }

    bool ReadString(std::string& out, const char* what) {
        const std::size_t start = in_.Pos();
        std::uint32_t length = 0;
        if (!ReadLength(start, what, length)) return false;
        // Checked before Take allocates: a claimed length of 2000000000 with 10 bytes left fails
        // here without reserving memory.
        if (length > in_.Left())
            return Fail(Error::BadLength, start,
                        std::string("Length ") + std::to_string(length) + " of " + what + " at byte " +
                            std::to_string(start) + " runs past the end of the data (" + std::to_string(in_.Left()) +
                            " bytes left)");
        in_.Take(length, out);
        return true;
    }

    // The slot for the next element or member of parent; none when a member's key cannot be read.
    JsonNode* NextChild(JsonNode& parent) {
        if (parent.kind_ != Kind::Object) return parent.AppendChild(std::make_unique<JsonNode>());
        // The key is read before the node is created, so a bad key adds no member. The result
        // already holds the failure when null is returned.
        if (!ReadString(key_, "a key")) return nullptr;
        // A key that occurs twice keeps its first position and takes the later value.
        return &parent.MemberForWrite(key_);
    }

    // One node's tag and payload into target.
    bool ReadNode(JsonNode& target) {
        const std::size_t at = in_.Pos();
        std::uint8_t tag;
        if (!in_.Byte(tag)) return Truncated(at, "a tag");
        // Each case returns, so reaching the code after the switch means a tag byte outside the
        // enum.
        switch (static_cast<Tag>(tag)) {
            case Tag::Array:
            case Tag::Class:
                return ReadContainer(static_cast<Tag>(tag), at, target);
            case Tag::Value:
                target.kind_ = Kind::String;
                return ReadString(target.text_, "a string");
            case Tag::IntValue: {
                std::uint32_t raw;
                // The offset is that of the payload, one past the tag: a tag at byte 0 with two
                // bytes behind it reports byte 1.
                if (!in_.U32(raw)) return Truncated(in_.Pos(), "an integer");
                return SetValue(target, Kind::Number, JsonText::FromInt(static_cast<std::int32_t>(raw)));
            }
            case Tag::DoubleValue: {
                std::uint64_t raw;
                if (!in_.U64(raw)) return Truncated(in_.Pos(), "a double");
                return SetValue(target, Kind::Number, JsonText::FromDouble(BitCast<double>(raw)));
            }
            case Tag::BoolValue: {
                std::uint8_t b;
                if (!in_.Byte(b)) return Truncated(in_.Pos(), "a boolean");
                return SetValue(target, Kind::Bool, b ? "true" : "false");
            }
            case Tag::FloatValue: {
                std::uint32_t raw;
                if (!in_.U32(raw)) return Truncated(in_.Pos(), "a float");
                return SetValue(target, Kind::Number, JsonText::FromFloat(BitCast<float>(raw)));
            }
        }
        result_.unknownTag = tag;
        return Fail(Error::UnknownTag, at, "Unknown tag: " + std::to_string(tag));
    }

    static bool SetValue(JsonNode& target, Kind kind, std::string text) {
        target.kind_ = kind;
        target.text_ = std::move(text);
        return true;
    }

    // A container's count; a non-empty one goes on the stack to be filled.
    bool ReadContainer(Tag tag, std::size_t at, JsonNode& target) {
        std::uint32_t raw;
        if (!in_.U32(raw)) return Truncated(in_.Pos(), "a count");
        auto count = static_cast<std::int32_t>(raw);
        target.kind_ = tag == Tag::Array ? Kind::Array : Kind::Object;
        // A zero count, and a negative one as well, gives an empty container with no frame.
        if (count <= 0) return true;
        // every element takes at least one byte, every member at least two
        std::uint64_t least = std::uint64_t(count) * (tag == Tag::Array ? 1 : 2);
        if (least > in_.Left())
            return Fail(Error::BadLength, at,
                        "Count " + std::to_string(count) + " at byte " + std::to_string(at) +
                            " exceeds the remaining data (" + std::to_string(in_.Left()) + " bytes)");
        // The check above bounds this reservation by the input size: a Class claiming 1000 members
        // needs at least 2000 bytes left to get here.
        target.children_.reserve(std::size_t(count));
        stack_.push_back({&target, count});
        return true;
    }

    struct Frame {
        JsonNode* node;
        std::int64_t remaining;
    };
    Reader in_;
    DecodeResult& result_;
    std::vector<Frame> stack_;
    std::string key_;
};

JsonBinary::DecodeResult JsonBinary::Decode(std::span<const std::uint8_t> bytes) {
    DecodeResult result;
    Decoder decoder(bytes, result);
    JsonNode root;
    if (!decoder.Read(root)) return result;  // the partial tree is released iteratively
    result.node = std::move(root);
    result.bytesRead = decoder.Pos();
    return result;
}

}  // namespace Quorvane::Engine
