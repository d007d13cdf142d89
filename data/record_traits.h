#pragma once
// What the save code needs to know about a record type. Each stored type
// specialises this with:
//   static constexpr const char* kTypeName;   // also the file name
//   template <class R, class F> static void ForEachField(R& record, F&& f);
// where ForEachField calls f("FieldName", record.FieldName) for every field,
// in declared order, for both const and non-const records.
template <class T>
struct RecordTraits;
