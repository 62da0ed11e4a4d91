#pragma once

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "base/little_endian.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ardunel {

// A fixed-size binary record is described once, as the list of its parts in file order, and
// that one list drives its reader and its writer: a field cannot be read at one offset and
// written at another, or read and never written. Each description is checked when it is
// compiled: the parts follow one another without gap or overlap, end at the record's size, and
// name every member of the record's struct exactly once.
//
// A description is a specialisation of RecordFormat:
//
//     template <> struct RecordFormat<MeshRecord> {
//         static constexpr size_t kSize = mesh_record::kSize;
//         static constexpr auto kParts = std::tuple{
//             Field{mesh_record::kNameId, &MeshRecord::nameId}, ...
//             Zeros{mesh_record::kReserved, 16}};
//     };
//
// The loads compile to the same fixed-offset loads a hand-written reader makes: every part is
// a constant of the program, handed to the code that reads it as a template argument.

template <class Record> struct RecordFormat;

// The numbers a record holds, little-endian in the file.
template <class T>
concept StoredNumber = std::same_as<T, uint8_t> || std::same_as<T, uint16_t> ||
    std::same_as<T, uint32_t> || std::same_as<T, int32_t> || std::same_as<T, float>;

template <class T> struct StoredType : std::bool_constant<StoredNumber<T>> {};
template <class T, size_t N>
struct StoredType<std::array<T, N>> : std::bool_constant<StoredNumber<T>> {};

template <class T> constexpr size_t kStoredWidth = sizeof(T);
template <class T, size_t N> constexpr size_t kStoredWidth<std::array<T, N>> = N * sizeof(T);

// A member of the record and where it lies.
template <class Record, class T> struct Field {
    static_assert(StoredType<T>::value, "a field holds numbers or arrays of numbers");
    size_t offset;
    T Record::*member;

    static constexpr size_t kWidth = kStoredWidth<T>;
};
// Spelled out for compilers without deduction for aggregates (clang before 17, which the fuzz
// build uses).
template <class Record, class T> Field(size_t, T Record::*) -> Field<Record, T>;

// Bytes that no member holds: skipped when read, written as zeros.
struct Zeros {
    size_t offset;
    size_t width;
};

// A word every writer stores with the same value, which readers skip.
struct Fixed {
    size_t offset;
    uint32_t value;

    static constexpr size_t kWidth = 4;
};

namespace record_fields {

template <class Part> constexpr bool kIsField = false;
template <class Record, class T> constexpr bool kIsField<Field<Record, T>> = true;

constexpr size_t WidthOf(const Zeros& part) {
    return part.width;
}
template <class Part> constexpr size_t WidthOf(const Part&) {
    return Part::kWidth;
}

template <class Record> constexpr const auto& Parts() {
    return RecordFormat<Record>::kParts;
}
template <class Record>
constexpr size_t kPartCount = std::tuple_size_v<std::remove_cvref_t<decltype(Parts<Record>())>>;

// Calls `visit` with every part of the record's description, in file order, each as a
// compile-time constant.
template <class Record, class Visit> constexpr inline void ForEachPart(Visit&& visit) {
    [&]<size_t... I>(std::index_sequence<I...>) {
        (visit.template operator()<std::get<I>(Parts<Record>())>(), ...);
    }
    (std::make_index_sequence<kPartCount<Record>>{});
}

template <class Record> consteval bool PartsFillTheRecord() {
    size_t end = 0;
    bool contiguous = true;
    std::apply(
        [&](const auto&... part) {
            ((contiguous = contiguous && part.offset == end, end += WidthOf(part)), ...);
        },
        Parts<Record>());
    return contiguous && end == RecordFormat<Record>::kSize;
}

// The bytes a reader needs: up to the end of the last field. Zeros after it may be missing.
template <class Record> consteval size_t FieldsEnd() {
    size_t end = 0;
    std::apply(
        [&](const auto&... part) {
            ((end = kIsField<std::remove_cvref_t<decltype(part)>> ? part.offset + WidthOf(part)
                                                                  : end),
             ...);
        },
        Parts<Record>());
    return end;
}

template <class Record> consteval size_t FieldCount() {
    return std::apply(
        [](const auto&... part) {
            return (size_t{0} + ... + (kIsField<std::remove_cvref_t<decltype(part)>> ? 1 : 0));
        },
        Parts<Record>());
}

template <class A, class B> constexpr bool SameMember(const A& a, const B& b) {
    if constexpr (std::is_same_v<A, B> && kIsField<A>)
        return a.member == b.member;
    else
        return false;
}

// True when no member is named by two fields.
template <class Record> consteval bool FieldsAreDistinct() {
    return std::apply(
        [](const auto&... part) {
            size_t repeats = 0;
            auto countIn = [&](const auto& one) {
                ((repeats +=
                  kIsField<std::remove_cvref_t<decltype(one)>> && SameMember(one, part) ? 1 : 0),
                 ...);
            };
            (countIn(part), ...);
            return repeats == FieldCount<Record>();
        },
        Parts<Record>());
}

// Converts to any member type, to count the members of an aggregate by how many of these its
// braces take.
struct AnyMember {
    template <class T> constexpr operator T() const { return T{}; }
};

template <class Record, class... Members> consteval size_t MemberCount() {
    if constexpr (requires { Record{Members{}..., AnyMember{}}; })
        return MemberCount<Record, Members..., AnyMember>();
    else
        return sizeof...(Members);
}

template <class Record> consteval bool DescriptionIsSound() {
    static_assert(PartsFillTheRecord<Record>(),
                  "the parts must follow one another without gap or overlap and end at kSize");
    static_assert(FieldCount<Record>() == MemberCount<Record>() && FieldsAreDistinct<Record>(),
                  "every member of the record must be described by exactly one field");
    return true;
}

template <StoredNumber T> inline T LoadNumber(const uint8_t* bytes) {
    if constexpr (sizeof(T) == 1)
        return bytes[0];
    else if constexpr (sizeof(T) == 2)
        return LoadU16(bytes);
    else
        return std::bit_cast<T>(LoadU32(bytes));
}

template <StoredNumber T> inline void StoreNumber(uint8_t* bytes, T value) {
    if constexpr (sizeof(T) == 1)
        bytes[0] = value;
    else if constexpr (sizeof(T) == 2)
        StoreU16(bytes, value);
    else
        StoreU32(bytes, std::bit_cast<uint32_t>(value));
}

template <class T> inline void Load(const uint8_t* bytes, T& value) {
    if constexpr (StoredNumber<T>) {
        value = LoadNumber<T>(bytes);
    } else {
        for (size_t i = 0; i < value.size(); ++i)
            value[i] = LoadNumber<typename T::value_type>(bytes + i * sizeof(value[i]));
    }
}

template <class T> inline void Store(uint8_t* bytes, const T& value) {
    if constexpr (StoredNumber<T>) {
        StoreNumber(bytes, value);
    } else {
        for (size_t i = 0; i < value.size(); ++i)
            StoreNumber(bytes + i * sizeof(value[i]), value[i]);
    }
}

} // namespace record_fields

// The size of the record in the file.
template <class Record> constexpr size_t kRecordSize = RecordFormat<Record>::kSize;

// Loads a record from bytes the caller has checked to hold kRecordSize<Record> of them, for the
// bulk arrays of a section, where a cursor call per record would cost too much.
template <class Record> inline Record LoadRecord(const uint8_t* bytes) {
    static_assert(record_fields::DescriptionIsSound<Record>());
    Record record;
    record_fields::ForEachPart<Record>([&]<auto part>() {
        if constexpr (record_fields::kIsField<std::remove_cvref_t<decltype(part)>>)
            record_fields::Load(bytes + part.offset, record.*(part.member));
    });
    return record;
}

// Stores the record into kRecordSize<Record> bytes, its unused bytes included.
template <class Record> inline void StoreRecord(uint8_t* bytes, const Record& record) {
    static_assert(record_fields::DescriptionIsSound<Record>());
    record_fields::ForEachPart<Record>([&]<auto part>() {
        using Part = std::remove_cvref_t<decltype(part)>;
        if constexpr (record_fields::kIsField<Part>)
            record_fields::Store(bytes + part.offset, record.*(part.member));
        else if constexpr (std::is_same_v<Part, Fixed>)
            StoreU32(bytes + part.offset, part.value);
        else
            std::memset(bytes + part.offset, 0, part.width);
    });
}

// Appends the record.
template <class Record> inline void WriteRecord(ByteWriter& out, const Record& record) {
    std::array<uint8_t, kRecordSize<Record>> bytes{};
    StoreRecord(bytes.data(), record);
    out.Raw(bytes);
}

// Reads the record at the cursor, which moves past it. A record that runs past the end fails
// the cursor and reads as a default one.
template <class Record> inline Record TakeRecord(ByteCursor& cursor) {
    auto bytes = cursor.Take(kRecordSize<Record>);
    return bytes.size() == kRecordSize<Record> ? LoadRecord<Record>(bytes.data()) : Record{};
}

// Reads the record at the cursor, which stays where it is. Unused bytes after the last field
// may be missing; a field past the end fails the cursor, and the record reads as a default one.
template <class Record> inline Record PeekRecord(ByteCursor& cursor) {
    constexpr size_t kNeeded = record_fields::FieldsEnd<Record>();
    auto bytes = cursor.Peek(kNeeded);
    return bytes.size() == kNeeded ? LoadRecord<Record>(bytes.data()) : Record{};
}

} // namespace ardunel
