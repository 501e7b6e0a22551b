// A decoded value as every command shows it, from its field's layout: the dump's lines and
// JSON, and the diff's changes, print one value one way. In text a float is the shortest text
// that reads back, a flag word "0x0007 (edge-ca edge-bc edge-ab)", a choice "1 (linear)",
// smoothing groups "(1, 3)" or "none", several components "(a, b, c)"; in JSON numbers, smoothing
// groups as the array of their numbers, a float that is not finite as a string. Each writes at
// p, which has VALUE_TEXT bytes of room, and returns the end.
#pragma once

#include "text/JsonWriter.h"
#include "values/PayloadLayouts.h"
#include "values/ValueSink.h"

#include <cstddef>

// The most one value's text takes: four numbers, a flag word with every bit named, or all 32
// smoothing groups.
constexpr size_t VALUE_TEXT = 640;

// One component, and a whole field (one component as itself, more in parentheses).
char* WriteNumberText(char* p, const FieldLayout& field, ValueNumber number);
char* WriteValueText(char* p, const FieldLayout& field, const ValueNumber* numbers);
// The same in JSON, several components as an array parted as style parts them.
char* WriteNumberJson(char* p, const FieldLayout& field, ValueNumber number, CJsonWriter::Style style);
char* WriteValueJson(char* p, const FieldLayout& field, const ValueNumber* numbers, CJsonWriter::Style style);
