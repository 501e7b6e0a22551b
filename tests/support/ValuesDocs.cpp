// What the layout table says, written out for the documents that describe it, so that they
// cannot drift from it: `kivrel-values-docs schema` prints the JSON Schema of every payload's
// values object (the $defs that dist/kivrel-dump.schema.json holds), `kivrel-values-docs manual`
// the list of payloads of kivrel-dump(1). dist/tests/check-values-docs.py compares them.
#include "text/JsonWriter.h"
#include "values/PayloadLayouts.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The key the dump's JSON gives a field: the writer's rule.
std::string Key(LPCTSTR name)
{
    // Using the writer's own function keeps a property name here equal to the key in a dump:
    // "smoothing groups" gives smoothing_groups in both.
    return JsonKey(name);
}

// Escapes only the quote and the backslash and copies every other byte as it is, so the text must
// hold no control characters.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

std::string Hex(WORD id)
{
    // A WORD prints as exactly four digits, so the text and its ending 0 take 5 of the 8 bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%04x", id);
    return text;
}

// What one component of a field holds, in words.
std::string TypeWords(FieldType type)
{
    switch (type) {
    case FIELD_BYTE: return "unsigned 8-bit integer";
    case FIELD_WORD: return "unsigned 16-bit integer";
    case FIELD_SHORT: return "signed 16-bit integer";
    case FIELD_DWORD: return "unsigned 32-bit integer";
    case FIELD_LONG: return "signed 32-bit integer";
    case FIELD_FLOAT: return "float";
    case FIELD_FLAGS: return "16-bit flag word";
    case FIELD_CHOICE: return "16-bit word";
    case FIELD_NODE: return "node id, -1 for none";
    case FIELD_GROUPS: return "32-bit word of smoothing groups, shown as the numbers of the groups (1 to 32) it sets";
    case FIELD_NAME: return "text up to a 0 byte";
    case FIELD_TERMS: return "spline terms";
    case FIELD_RESERVED: return "reserved bytes";
    }
    // Reached only by a value outside the cases above; a new field type needs its words there, or
    // its description stays empty.
    return "";
}

// Joins "value name" pairs with commas up to the entry whose name is null; a null table gives an
// empty string. With bits set the value 16 reads 0x0010, otherwise 16.
std::string Names(const ValueName* names, bool bits)
{
    std::string out;
    for (; names && names->name; ++names) {
        char value[16];
        std::snprintf(value, sizeof value, bits ? "0x%04x" : "%u", names->value);
        if (!out.empty())
            out += ", ";
        out += value;
        out += ' ';
        out += names->name;
    }
    return out;
}

std::string FieldWords(const FieldLayout& field)
{
    // The plural is a bare "s" after the type's words, so a FIELD_FLOAT of count 3 reads "3
    // floats".
    std::string words = field.count > 1 ? std::to_string(field.count) + " " + TypeWords(field.type) + "s"
                                        : TypeWords(field.type);
    // Flags are listed in hexadecimal, where each bit can be told apart, and choices below in
    // decimal. A field without a table of names keeps its type's words alone.
    if (field.type == FIELD_FLAGS && field.names)
        words += " (" + Names(field.names, true) + ")";
    if (field.type == FIELD_CHOICE && field.names)
        words += " (" + Names(field.names, false) + ")";
    return words;
}

// --- the schema ------------------------------------------------------------------------------

std::string Component(FieldType type)
{
    // The bounds are those of the stored width. Flags and choices are not limited to the values
    // that have names, so a file with an unnamed value still fits the schema.
    switch (type) {
    case FIELD_BYTE: return R"({"type": "integer", "minimum": 0, "maximum": 255})";
    case FIELD_WORD:
    case FIELD_FLAGS:
    case FIELD_CHOICE: return R"({"type": "integer", "minimum": 0, "maximum": 65535})";
    case FIELD_SHORT: return R"({"type": "integer", "minimum": -32768, "maximum": 32767})";
    case FIELD_DWORD: return R"({"type": "integer", "minimum": 0, "maximum": 4294967295})";
    case FIELD_LONG: return R"({"type": "integer", "minimum": -2147483648, "maximum": 2147483647})";
    // The range has 65536 values, as many as a 16-bit word, with -1 in the place of 65535.
    case FIELD_NODE: return R"({"type": "integer", "minimum": -1, "maximum": 65534})";
    case FIELD_FLOAT: return R"({"$ref": "#/$defs/valueFloat"})";
    case FIELD_GROUPS:
        return R"({"type": "array", "items": {"type": "integer", "minimum": 1, "maximum": 32}, "uniqueItems": true, "maxItems": 32})";
    case FIELD_NAME: return R"({"type": "string"})";
    // Spline terms and reserved bytes have no schema of their own, and {} accepts anything.
    // KeyElement expands the terms and leaves reserved fields out before it would ask for them.
    default: return "{}";
    }
}

// A field of one component is described as the value itself, a field of several as an array of
// exactly that many.
std::string FieldSchema(const FieldLayout& field)
{
    std::string schema = "{\"description\": " + Quoted(std::string(field.name) + ": " + FieldWords(field));
    if (field.count > 1) {
        const std::string n = std::to_string(field.count);
        return schema + ", \"type\": \"array\", \"items\": " + Component(field.type) + ", \"minItems\": " + n +
               ", \"maxItems\": " + n + "}";
    }
    const std::string component = Component(field.type);
    // Cutting the component's opening brace merges its members into the object begun above, and
    // its closing brace ends both: the description is followed directly by "type": "integer" and
    // the bounds.
    return schema + ", " + component.substr(1);
}

// The schema of one element of an array of numbers: the number itself, or the components of
// all its fields in turn.
std::string NumberElement(const PayloadLayout& layout)
{
    // One field of one component makes the elements plain numbers, not arrays of one.
    if (layout.elementFieldCount == 1 && layout.elementFields[0].count == 1)
        return FieldSchema(layout.elementFields[0]);
    std::string items, names;
    int n = 0;
    for (int i = 0; i < layout.elementFieldCount; ++i) {
        const FieldLayout& field = layout.elementFields[i];
        // n runs on across the fields, so it ends as the total of components and is 0 only before
        // the first, which takes no comma. Fields of count 3 and 1 give four items, with the first
        // field's name listed three times.
        for (int c = 0; c < field.count; ++c, ++n) {
            if (n) {
                items += ", ";
                names += ", ";
            }
            items += Component(field.type);
            names += field.name;
        }
    }
    // prefixItems gives each position its own schema and "items": false refuses anything after
    // them, so minItems alone is enough to fix the length at n.
    return "{\"description\": " + Quoted("one " + std::string(layout.element) + ": " + names) +
           ", \"type\": \"array\", \"prefixItems\": [" + items + "], \"items\": false, \"minItems\": " +
           std::to_string(n) + "}";
}

// A key of a track: its fields by name, the spline terms among them.
std::string KeyElement(const PayloadLayout& layout)
{
    std::string properties;
    for (int i = 0; i < layout.elementFieldCount; ++i) {
        const FieldLayout& field = layout.elementFields[i];
        // Each term becomes a property beside the key's other fields. None is listed as required,
        // because the flags of a key decide which terms it has.
        if (field.type == FIELD_TERMS) {
            for (const FieldLayout& term : g_splineTerms)
                properties += ", " + Quoted(Key(term.name)) + ": " + FieldSchema(term);
        } else if (field.type != FIELD_RESERVED) {
            properties += ", " + Quoted(Key(field.name)) + ": " + FieldSchema(field);
        }
    }
    // Every property was added with ", " in front, and substr(2) drops the first of these. It
    // throws on an empty string, so the layout must have at least one field that is not reserved.
    return "{\"description\": " + Quoted("one " + std::string(layout.element) + ", the spline terms that its flags set among its keys") +
           ", \"type\": \"object\", \"properties\": {" + properties.substr(2) + "}, \"additionalProperties\": false}";
}

// Both the references and the definitions in PrintSchema take their name from here, so they cannot
// differ; the id 0x4d4d gives values4d4d.
std::string RowName(const PayloadLayout& layout)
{
    return "values" + Hex(layout.id);
}

std::string RowSchema(const PayloadLayout& layout)
{
    // The constant payload text tells the rows apart under the oneOf in PrintSchema: two rows with
    // the same text could both match one object and make it fail. Being always present, it also
    // lets every later property start with a comma.
    std::string properties = "\"payload\": {\"const\": " + Quoted(layout.what) + "}";
    for (int i = 0; i < layout.fieldCount; ++i) {
        const FieldLayout& field = layout.fields[i];
        if (field.type != FIELD_RESERVED)
            properties += ", " + Quoted(Key(field.name)) + ": " + FieldSchema(field);
    }
    if (layout.count != COUNT_NONE) {
        const std::string element = HasNumberElements(layout) ? NumberElement(layout) : KeyElement(layout);
        properties += ", " + Quoted(Key(layout.elements)) + ": {\"description\": " +
                      Quoted(std::string("the ") + layout.elements + ", as many as " +
                             (layout.count == COUNT_BODY ? "the body holds" : "the count says and the body holds")) +
                      ", \"type\": \"array\", \"items\": " + element + "}";
    }
    if (layout.subChunks)
        properties += ", \"chunks\": {\"$ref\": \"#/$defs/valueChunks\"}";
    properties += ", \"notes\": {\"$ref\": \"#/$defs/valueNotes\"}";
    // Only the payload is required, since a body that ends early leaves out the fields after that
    // point.
    return "{\"description\": " + Quoted("[" + Hex(layout.id) + "] " + layout.what) +
           ", \"type\": \"object\", \"properties\": {" + properties +
           "}, \"required\": [\"payload\"], \"additionalProperties\": false}";
}

// Prints one JSON object of definitions: the choice among all rows, the shared pieces, then a
// definition per row. The table ends at the row whose id is 0.
void PrintSchema()
{
    std::string one;
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout) {
        if (!one.empty())
            one += ", ";
        one += "{\"$ref\": \"#/$defs/";
        one += RowName(*layout);
        one += "\"}";
    }
    std::printf("{\n\"values\": {\"description\": \"--values: what the chunk's payload holds, decoded; the "
                "fields its body holds, in the order of the body; a value that does not fit ends them, with a note\", "
                "\"oneOf\": [%s]},\n",
                one.c_str());
    // JSON has no number for NaN or the infinities, so these three are allowed as strings.
    std::printf("\"valueFloat\": {\"description\": \"a float, as the shortest decimal that reads back to it; one "
                "that is not finite as a string\", \"oneOf\": [{\"type\": \"number\"}, {\"enum\": [\"NaN\", "
                "\"Infinity\", \"-Infinity\"]}]},\n");
    std::printf("\"valueNotes\": {\"description\": \"values that do not fit and bytes that hold none, each a short "
                "sentence\", \"type\": \"array\", \"items\": {\"type\": \"string\"}, \"minItems\": 1},\n");
    // This refers to values, whose rows may refer back here, so nested chunks are covered to any
    // depth.
    std::printf("\"valueChunks\": {\"description\": \"the chunks inside a leaf's body, read by the walk's rules, "
                "each with its header as read and, where its payload is known, its values\", \"type\": \"array\", "
                "\"items\": {\"type\": \"object\", \"properties\": {\"id\": {\"type\": \"integer\", \"minimum\": 0, "
                "\"maximum\": 65535}, \"id_hex\": {\"type\": \"string\", \"pattern\": \"^[0-9a-f]{4}$\"}, "
                "\"offset\": {\"type\": \"integer\", \"minimum\": 0}, \"size\": {\"type\": \"integer\", \"minimum\": 6}, "
                "\"values\": {\"$ref\": \"#/$defs/values\"}}, \"required\": [\"id\", \"id_hex\", \"offset\", \"size\"], "
                "\"additionalProperties\": false}}");
    // The definition before has no comma after it, so each row brings its own in front and the
    // last leaves none behind.
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout)
        std::printf(",\n%s: %s", Quoted(RowName(*layout)).c_str(), RowSchema(*layout).c_str());
    std::printf("\n}\n");
}

// --- the manual page -------------------------------------------------------------------------

std::string Roff(const std::string& text)
{
    // In roff a bare '-' may be set as a hyphen and a backslash starts an escape, so they go out
    // as \- and \e.
    std::string out;
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string FieldList(const FieldLayout* fields, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        const FieldLayout& field = fields[i];
        if (!out.empty())
            out += "; ";
        // The schema leaves reserved bytes out, but the manual counts them, so that its list
        // accounts for the whole body.
        if (field.type == FIELD_RESERVED) {
            out += std::to_string(field.count);
            out += " reserved bytes, not shown";
        } else if (field.type == FIELD_TERMS) {
            // This text is roff already and must not pass through Roff, which would turn its
            // backslashes into \e. The names are spelled out here, not read from g_splineTerms, so
            // a change to that table has to be made here too.
            out += "the spline terms its flags set, a float each: tension, continuity, bias, ease\\-to, ease\\-from";
        } else {
            out += "\\fB";
            out += Roff(field.name);
            out += "\\fP, ";
            out += Roff(FieldWords(field));
        }
    }
    return out;
}

void PrintManual()
{
    for (const PayloadLayout* layout = g_payloadLayouts; layout->id; ++layout) {
        std::printf(".TP\n.B [%s] %s\n", Hex(layout->id).c_str(), Roff(layout->what).c_str());
        // FieldList returns an empty string for no fields, which would leave a lone full stop.
        std::string text = layout->fieldCount ? FieldList(layout->fields, layout->fieldCount) + "." : "No fields.";
        if (layout->count != COUNT_NONE)
            text += std::string(" Then the ") + Roff(layout->elements) + ", as many as " +
                    (layout->count == COUNT_BODY ? "the body holds" : "the count says") + ", each: " +
                    FieldList(layout->elementFields, layout->elementFieldCount) + ".";
        if (layout->subChunks)
            text += std::string(" Then the chunks inside the body, each with its values.");
        std::printf("%s\n", text.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "schema") == 0) {
        PrintSchema();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "manual") == 0) {
        PrintManual();
        return 0;
    }
    // Usage goes to stderr, so a caller that captures stdout gets a document or nothing.
    std::fprintf(stderr, "usage: kivrel-values-docs schema|manual\n");
    return 2;
}
