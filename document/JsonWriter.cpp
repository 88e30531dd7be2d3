#include "document/JsonWriter.h"

#include "document/DocumentError.h"
#include "document/RecordFields.h"
#include "document/Utf8.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// The writer produces the whole document into one block. It reserves an upper bound of the
// output before writing (one pass over the array sizes), so the hot loops over vertex data write
// through a raw pointer with no per-element size checks or allocations.

namespace Kelvo3D::Document::Detail {

namespace {

// Longest shortest-round-trip text of a float ("-1.17549435e-38") and of an int32, plus a comma.
constexpr std::size_t MAX_FLOAT_CHARS = 16;
constexpr std::size_t MAX_INT_CHARS = 12;
// A string byte takes at most six bytes once escaped (\u00XX).
constexpr std::size_t MAX_ESCAPED_CHAR = 6;
// A list of records whose text may reach this many bytes is formatted on worker threads, one
// record at a time, each into its own block; below it a thread costs more than it saves (a Team
// edit writes one small figure per gesture).
constexpr std::size_t PARALLEL_RECORDS_BYTES = std::size_t{4} << 20;
constexpr unsigned MAX_FORMAT_THREADS = 8;

// Where the writer is, kept on the stack and walked only to build an error message.
struct PathNode {
    const PathNode* Parent = nullptr;
    std::string_view Key;  // empty for an array element
    std::size_t Index = 0;
};

std::string PathText(const PathNode* node) {
    std::vector<const PathNode*> chain;
    for (; node != nullptr; node = node->Parent) {
        chain.push_back(node);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const PathNode* n = *it;
        if (n->Key.empty()) {
            path += '[';
            path += std::to_string(n->Index);
            path += ']';
        } else {
            if (!path.empty()) {
                path += '.';
            }
            path += n->Key;
        }
    }
    return path;
}

// Upper bound of the JSON size of a record, from the sizes of its arrays and strings.
class SizeEstimator {
public:
    std::size_t Total = 2;

    template <typename T>
    void operator()(std::string_view key, const T& value) {
        Total += key.size() + 4;
        Add(value);
    }

private:
    void Add(std::int32_t) { Total += MAX_INT_CHARS; }
    template <DocumentEnum E>
    void Add(E) {
        Total += MAX_INT_CHARS;
    }
    void Add(float) { Total += MAX_FLOAT_CHARS; }
    void Add(bool) { Total += 6; }
    void Add(const std::string& text) { Total += text.size() * MAX_ESCAPED_CHAR + 2; }
    void Add(const Float3&) { Total += 3 * MAX_FLOAT_CHARS + 2; }
    void Add(const std::vector<float>& values) { Total += values.size() * MAX_FLOAT_CHARS + 2; }
    void Add(const std::vector<std::int32_t>& values) { Total += values.size() * MAX_INT_CHARS + 2; }
    template <DocumentRecord R>
    void Add(const R& record) {
        Total += 2;
        VisitFields(*this, record);
    }
    template <DocumentRecord R>
    void Add(const std::vector<R>& records) {
        Total += 2;
        for (const R& record : records) {
            Total += 1;
            Add(record);
        }
    }
};

template <DocumentRecord R>
std::size_t EstimateRecord(const R& record) {
    SizeEstimator estimate;
    VisitFields(estimate, record);
    return estimate.Total;
}

class Writer {
public:
    // Writes after the text already in out. A parallel writer formats long lists of records on
    // worker threads; the text is the same byte for byte.
    Writer(JsonText& out, std::string_view context, bool parallel = false)
        : _out(out), _context(context), _length(out.Size()), _parallel(parallel) {}

    void Finish() { _out.SetSize(_length); }

    // Makes room for n more bytes and returns where they go. With the size estimated up front
    // this only grows for the odd caller that skipped the estimate.
    char* Reserve(std::size_t n) {
        if (_out.Capacity() - _length < n) [[unlikely]] {
            _out.Reserve(std::max(_out.Capacity() + _out.Capacity() / 2, _length + n));
        }
        return _out.Data() + _length;
    }
    void Commit(const char* end) { _length = static_cast<std::size_t>(end - _out.Data()); }

    void Put(char c) {
        *Reserve(1) = c;
        ++_length;
    }
    void Put(std::string_view text) {
        std::memcpy(Reserve(text.size()), text.data(), text.size());
        _length += text.size();
    }

    template <DocumentRecord R>
    void Record(const R& record, const PathNode* where) {
        Put('{');
        FieldWriter fields{*this, where};
        VisitFields(fields, record);
        Put('}');
    }

    void String(std::string_view text, const PathNode* where) {
        if (!IsValidUtf8(text)) {
            Fail(where, "is not valid UTF-8");
        }
        char* p = Reserve(text.size() * MAX_ESCAPED_CHAR + 2);
        *p++ = '"';
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20) {
                static constexpr char HEX_DIGITS[] = "0123456789abcdef";
                std::memcpy(p, "\\u00", 4);
                p[4] = HEX_DIGITS[byte >> 4];
                p[5] = HEX_DIGITS[byte & 0x0F];
                p += 6;
            } else if (c == '"' || c == '\\') {
                *p++ = '\\';
                *p++ = c;
            } else {
                *p++ = c;
            }
        }
        *p++ = '"';
        Commit(p);
    }

    [[noreturn]] void Fail(const PathNode* where, std::string_view what) const {
        std::string message(_context);
        message += ": ";
        message += PathText(where);
        message += ' ';
        message += what;
        throw DocumentError(message);
    }

private:
    // Writes the fields of one object, in the order the field list gives them.
    struct FieldWriter {
        Writer& W;
        const PathNode* Parent;
        bool First = true;

        template <typename T>
        void operator()(std::string_view key, const T& value) {
            char* p = W.Reserve(key.size() + 4);
            if (!First) {
                *p++ = ',';
            }
            First = false;
            *p++ = '"';
            std::memcpy(p, key.data(), key.size());
            p += key.size();
            *p++ = '"';
            *p++ = ':';
            W.Commit(p);
            const PathNode node{Parent, key, 0};
            W.Value(value, &node);
        }
    };

    char* PutFloat(char* p, float value, const PathNode* where, std::size_t index) const {
        if (!std::isfinite(value)) [[unlikely]] {
            const PathNode element{where, {}, index};
            Fail(&element, "is not a finite number");
        }
        return std::to_chars(p, p + MAX_FLOAT_CHARS, value).ptr;
    }

    void Value(std::int32_t value, const PathNode*) {
        char* p = Reserve(MAX_INT_CHARS);
        Commit(std::to_chars(p, p + MAX_INT_CHARS, value).ptr);
    }
    template <DocumentEnum E>
    void Value(E value, const PathNode* where) {
        Value(static_cast<std::int32_t>(value), where);
    }
    void Value(bool value, const PathNode*) { Put(value ? std::string_view("true") : std::string_view("false")); }
    void Value(float value, const PathNode* where) {
        if (!std::isfinite(value)) {
            Fail(where, "is not a finite number");
        }
        char* p = Reserve(MAX_FLOAT_CHARS);
        Commit(std::to_chars(p, p + MAX_FLOAT_CHARS, value).ptr);
    }
    void Value(const std::string& text, const PathNode* where) { String(text, where); }
    void Value(const Float3& values, const PathNode* where) { FloatArray(values.data(), values.size(), where); }
    void Value(const std::vector<float>& values, const PathNode* where) {
        FloatArray(values.data(), values.size(), where);
    }
    void Value(const std::vector<std::int32_t>& values, const PathNode*) {
        char* p = Reserve(values.size() * MAX_INT_CHARS + 2);
        *p++ = '[';
        for (const std::int32_t value : values) {
            p = std::to_chars(p, p + MAX_INT_CHARS, value).ptr;
            *p++ = ',';
        }
        if (!values.empty()) {
            --p;
        }
        *p++ = ']';
        Commit(p);
    }
    template <DocumentRecord R>
    void Value(const R& record, const PathNode* where) {
        Record(record, where);
    }
    template <DocumentRecord R>
    void Value(const std::vector<R>& records, const PathNode* where) {
        if (_parallel && records.size() > 1 && std::thread::hardware_concurrency() > 1) {
            std::vector<std::size_t> estimates(records.size());
            std::size_t total = 0;
            for (std::size_t i = 0; i < records.size(); ++i) total += estimates[i] = EstimateRecord(records[i]);
            if (total >= PARALLEL_RECORDS_BYTES) {
                ParallelRecords(records, estimates, where);
                return;
            }
        }
        Put('[');
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i > 0) {
                Put(',');
            }
            const PathNode element{where, {}, i};
            Record(records[i], &element);
        }
        Put(']');
    }

    // Each record's text goes into a block of its own on whichever thread takes it; this thread
    // copies the blocks in order as they are finished (helping with the formatting while the next
    // one is not), so the copying overlaps the formatting. A failure is the first in the list's
    // order, as a writer going from the front would report it.
    template <DocumentRecord R>
    void ParallelRecords(const std::vector<R>& records, const std::vector<std::size_t>& estimates,
                         const PathNode* where) {
        struct Piece {
            JsonText Text;
            std::exception_ptr Error;
            bool Done = false;
        };
        const std::size_t count = records.size();
        std::vector<Piece> pieces(count);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        std::mutex mutex;
        std::condition_variable finished;
        // Formats the next record nobody has taken; false when none is left.
        auto runOne = [&] {
            const std::size_t i = next.fetch_add(1);
            if (i >= count) return false;
            Piece& piece = pieces[i];
            if (!stop.load(std::memory_order_relaxed)) {
                try {
                    piece.Text.Reserve(estimates[i]);
                    Writer writer(piece.Text, _context);
                    const PathNode element{where, {}, i};
                    writer.Record(records[i], &element);
                    writer.Finish();
                } catch (...) {
                    piece.Error = std::current_exception();
                }
            }
            {
                const std::lock_guard lock(mutex);
                piece.Done = true;
            }
            finished.notify_all();
            return true;
        };

        const unsigned threads = std::min<unsigned>(
            {std::thread::hardware_concurrency(), MAX_FORMAT_THREADS, static_cast<unsigned>(count)});
        // Joined before the pieces go, also when a failure leaves early.
        struct Workers {
            std::vector<std::thread> Threads;
            std::atomic<bool>& Stop;
            ~Workers() {
                Stop = true;
                for (std::thread& thread : Threads) thread.join();
            }
        } workers{{}, stop};
        try {
            for (unsigned t = 0; t < threads; ++t) workers.Threads.emplace_back([&] {
                while (runOne()) {
                }
            });
        } catch (const std::system_error&) {
            // No more threads to be had: this one formats what the others do not take.
        }

        Put('[');
        for (std::size_t i = 0; i < count; ++i) {
            Piece& piece = pieces[i];
            for (;;) {
                {
                    const std::lock_guard lock(mutex);
                    if (piece.Done) break;
                }
                if (!runOne()) {
                    std::unique_lock lock(mutex);
                    finished.wait(lock, [&] { return piece.Done; });
                    break;
                }
            }
            if (piece.Error) std::rethrow_exception(piece.Error);
            char* p = Reserve(piece.Text.Size() + 1);
            if (i > 0) *p++ = ',';
            std::memcpy(p, piece.Text.Data(), piece.Text.Size());
            Commit(p + piece.Text.Size());
            piece.Text = JsonText();
        }
        Put(']');
    }

    void FloatArray(const float* values, std::size_t count, const PathNode* where) {
        char* p = Reserve(count * MAX_FLOAT_CHARS + 2);
        *p++ = '[';
        for (std::size_t i = 0; i < count; ++i) {
            p = PutFloat(p, values[i], where, i);
            *p++ = ',';
        }
        if (count > 0) {
            --p;
        }
        *p++ = ']';
        Commit(p);
    }

    JsonText& _out;
    std::string_view _context;
    std::size_t _length;
    bool _parallel;
};

}  // namespace

JsonText::JsonText(JsonText&& other) noexcept
    : _data(std::exchange(other._data, nullptr)),
      _size(std::exchange(other._size, 0)),
      _capacity(std::exchange(other._capacity, 0)) {}

JsonText& JsonText::operator=(JsonText&& other) noexcept {
    if (this != &other) {
        std::free(_data);
        _data = std::exchange(other._data, nullptr);
        _size = std::exchange(other._size, 0);
        _capacity = std::exchange(other._capacity, 0);
    }
    return *this;
}

JsonText::~JsonText() { std::free(_data); }

void JsonText::Reserve(std::size_t capacity) {
    if (capacity <= _capacity) {
        return;
    }
    void* grown = std::realloc(_data, capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    _data = static_cast<char*>(grown);
    _capacity = capacity;
}

template <DocumentRecord T>
JsonText WriteJson(const T& record, std::string_view context) {
    SizeEstimator estimate;
    VisitFields(estimate, record);
    JsonText text;
    text.Reserve(estimate.Total);
    Writer writer(text, context, estimate.Total >= PARALLEL_RECORDS_BYTES);
    writer.Record(record, nullptr);
    writer.Finish();
    return text;
}

template <DocumentRecord T>
void AppendJson(std::string& out, const T& record, std::string_view context) {
    const JsonText text = WriteJson(record, context);
    out.append(text.View());
}

void AppendJsonString(std::string& out, std::string_view text, std::string_view context) {
    JsonText quoted;
    quoted.Reserve(text.size() * MAX_ESCAPED_CHAR + 2);
    Writer writer(quoted, context);
    const PathNode node{nullptr, "text", 0};
    writer.String(text, &node);
    writer.Finish();
    out.append(quoted.View());
}

#define KELVO_INSTANTIATE(T)                                                  \
    template JsonText WriteJson<T>(const T&, std::string_view);               \
    template void AppendJson<T>(std::string&, const T&, std::string_view);
KELVO_FOR_EACH_DOCUMENT_RECORD(KELVO_INSTANTIATE)
#undef KELVO_INSTANTIATE

}  // namespace Kelvo3D::Document::Detail
