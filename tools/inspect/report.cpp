/*
 * Turns inspected entries into aligned text tables or JSON for standard output. listText and
 * listJson sort entries into filters and capture devices by their category. detailsText and
 * detailsJson show each matched entry with its registered pins, when it has a registration, and
 * then the pins of its live instance. JSON is built by concatenation: quote escapes every string
 * value, and entryMembers supplies the members both JSON forms share. Every entry's category
 * pointer is dereferenced, so each one must be set.
 */
#include "report.h"
#include "media_type_text.h"

#include <algorithm>
#include <cstdio>

namespace kvinspect {

namespace {

using kv::graphdot::guidText;
using Row = std::vector<std::string>;

// Characters on screen, counting a UTF-8 sequence once.
size_t width(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes,
    // counts as 1.
    size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

// Columns padded to their widest cell, two spaces apart, under a heading row.
std::string table(const std::vector<Row>& rows, const std::string& indent) {
    std::vector<size_t> widths;
    for (const Row& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            // The widths grow to the longest row, so rows of different lengths still line up
            // column by column.
            widths.resize(std::max(widths.size(), row.size()));
            widths[i] = std::max(widths[i], width(row[i]));
        }
    std::string out;
    for (const Row& row : rows) {
        std::string line = indent;
        // Every cell but the last is padded to its column's width plus two spaces, so lines carry
        // no trailing spaces: "ab" in a column 5 wide is followed by 5 spaces.
        for (size_t i = 0; i < row.size(); ++i)
            line += row[i] +
                    (i + 1 < row.size() ? std::string(widths[i] - width(row[i]) + 2, ' ') : "");
        out += line + "\n";
    }
    return out;
}

std::string quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string join(const std::vector<std::string>& items, const char* separator) {
    std::string out;
    // The separator goes before an item only once the output already holds text.
    for (const std::string& item : items)
        out += (out.empty() ? "" : separator) + item;
    return out;
}

std::string propertiesText(const Entry& entry) {
    std::vector<std::string> items;
    for (const auto& [name, value] : entry.properties)
        items.push_back(name + "=" + value);
    // An entry with no extra values shows "-" so its table cell is never blank.
    return items.empty() ? "-" : join(items, ", ");
}

std::string direction(bool output) {
    return output ? "output" : "input";
}

std::string registeredPinFlags(const RegisteredPin& pin) {
    std::vector<std::string> flags;
    if (pin.rendered) flags.push_back("rendered");
    if (pin.zero) flags.push_back("may be absent");
    if (pin.many) flags.push_back("many");
    return join(flags, ", ");
}

// JSON members shared by the listing and the details.
std::string entryMembers(const Entry& entry) {
    std::string out = "\"name\": " + quote(entry.name) +
                      ", \"clsid\": " + quote(guidText(entry.clsid)) +
                      ", \"category\": " + quote(entry.category->name) +
                      ", \"categoryId\": " + quote(guidText(entry.category->id)) +
                      ", \"module\": " + quote(entry.module);
    // Merit appears only for entries with decoded registration data, so an absent member differs
    // from a merit of zero.
    if (entry.hasRegistration) out += ", \"merit\": " + std::to_string(entry.merit);
    std::vector<std::string> properties;
    for (const auto& [name, value] : entry.properties)
        properties.push_back(quote(name) + ": " + quote(value));
    // Devices always get a properties object, {} when they carry no values; filters never get one.
    if (entry.category->devices) out += ", \"properties\": {" + join(properties, ", ") + "}";
    return out;
}

std::string registeredPinsJson(const Entry& entry) {
    std::vector<std::string> pins;
    for (const RegisteredPin& pin : entry.pins) {
        std::vector<std::string> types;
        for (const RegisteredType& type : pin.types)
            types.push_back("{\"major\": " + quote(type.major) +
                            ", \"subtype\": " + quote(type.subtype) + "}");
        pins.push_back("{\"name\": " + quote(pin.name) +
                       ", \"direction\": " + quote(direction(pin.output)) +
                       ", \"rendered\": " + (pin.rendered ? "true" : "false") +
                       ", \"zero\": " + (pin.zero ? "true" : "false") + ", \"many\": " +
                       (pin.many ? "true" : "false") + ", \"types\": [" + join(types, ", ") + "]}");
    }
    return "[" + join(pins, ", ") + "]";
}

std::string livePinsJson(const LiveFilter& live) {
    std::vector<std::string> pins;
    for (const LivePin& pin : live.pins) {
        std::vector<std::string> types;
        for (const OfferedType& type : pin.types)
            types.push_back("{\"major\": " + quote(type.major) + ", \"subtype\": " +
                            quote(type.subtype) + ", \"formatType\": " + quote(type.formatType) +
                            ", \"format\": " + quote(type.format) + "}");
        pins.push_back("{\"name\": " + quote(pin.name) + ", \"id\": " + quote(pin.id) +
                       ", \"direction\": " + quote(direction(pin.output)) + ", \"mediaTypes\": [" +
                       join(types, ", ") + "]}");
    }
    return "[" + join(pins, ", ") + "]";
}

std::string offeredTypeText(const OfferedType& type) {
    // Major/subtype, then the format summary when there is one, then the format type in
    // parentheses, as in "major/subtype 640x480  (format type)".
    return type.major + "/" + type.subtype + (type.format.empty() ? "" : " " + type.format) +
           "  (" + type.formatType + ")";
}

std::string entryText(const Inspected& inspected) {
    const Entry& entry = *inspected.entry;
    std::vector<Row> facts = {
        {"Class ID:", guidText(entry.clsid)},
        {"Category:", entry.category->name + " " + guidText(entry.category->id)},
        {"Module:", entry.module}};
    if (entry.hasRegistration) facts.push_back({"Merit:", meritText(entry.merit)});
    // Extra values become rows of the same table, so they line up with the standard facts.
    for (const auto& [name, value] : entry.properties)
        facts.push_back({name + ":", value});
    std::string out = entry.name + "\n" + table(facts, "  ");
    if (entry.hasRegistration) {
        out += "\n  Registered pins:\n";
        // A registration with an empty pin list means the filter makes its pins only at run time.
        if (entry.pins.empty()) out += "    none (the pins are known only at run time)\n";
        for (const RegisteredPin& pin : entry.pins) {
            const std::string flags = registeredPinFlags(pin);
            out += "    " + pin.name + "  " + direction(pin.output) +
                   (flags.empty() ? "" : "  (" + flags + ")") + "\n";
            for (const RegisteredType& type : pin.types)
                out += "      " + type.major + "/" + type.subtype + "\n";
        }
    }
    const LiveFilter& live = inspected.live;
    out += entry.category->devices ? "\n  Formats (the pins of the opened device):\n"
                                   : "\n  Pins of a new instance:\n";
    // The creation error and "none" exclude each other: "none" appears only when an instance was
    // made but had no pins.
    if (!live.error.empty()) out += "    " + live.error + "\n";
    if (live.error.empty() && live.pins.empty()) out += "    none\n";
    for (const LivePin& pin : live.pins) {
        out += "    " + pin.name + "  " + direction(pin.output) + "  (id \"" + pin.id + "\")\n";
        // An empty type list is stated, since the pin offered nothing before any connection.
        if (pin.types.empty()) out += "      no types offered before connection\n";
        for (const OfferedType& type : pin.types)
            out += "      " + offeredTypeText(type) + "\n";
    }
    return out;
}

} // namespace

std::string listText(const std::vector<Entry>& entries) {
    std::vector<Row> filters = {{"NAME", "MERIT", "CATEGORY", "CLASS ID", "MODULE"}};
    std::vector<Row> devices = {{"NAME", "CATEGORY", "CLASS ID", "PROPERTIES"}};
    for (const Entry& entry : entries) {
        if (entry.category->devices)
            devices.push_back(
                {entry.name, entry.category->name, guidText(entry.clsid), propertiesText(entry)});
        else
            filters.push_back({entry.name, entry.hasRegistration ? meritText(entry.merit) : "-",
                               entry.category->name, guidText(entry.clsid), entry.module});
    }
    std::string out = "Filters\n" + table(filters, "  ") + "\nCapture devices\n";
    // More than one row means at least one device beyond the heading, otherwise the section says
    // none; the filters table prints even when it holds only its heading.
    out += devices.size() > 1 ? table(devices, "  ") : "  none\n";
    return out;
}

std::string listJson(const std::vector<Entry>& entries) {
    std::vector<std::string> filters, devices;
    // The conditional picks which array receives the entry, each item indented four spaces.
    for (const Entry& entry : entries)
        (entry.category->devices ? devices : filters)
            .push_back("    {" + entryMembers(entry) + "}");
    return "{\n  \"filters\": [\n" + join(filters, ",\n") + "\n  ],\n  \"devices\": [\n" +
           join(devices, ",\n") + "\n  ]\n}\n";
}

std::string detailsText(const std::vector<Inspected>& inspected) {
    std::vector<std::string> parts;
    for (const Inspected& one : inspected)
        parts.push_back(entryText(one));
    // Each entry's text already ends in a newline, so joining with "\n" leaves a blank line
    // between entries.
    return join(parts, "\n");
}

std::string detailsJson(const std::vector<Inspected>& inspected) {
    std::vector<std::string> items;
    for (const Inspected& one : inspected) {
        std::string item = "    {" + entryMembers(*one.entry);
        if (one.entry->hasRegistration)
            item += ", \"registeredPins\": " + registeredPinsJson(*one.entry);
        // The error member appears only when no instance could be made; pins is always present,
        // and empty in that case.
        if (!one.live.error.empty()) item += ", \"error\": " + quote(one.live.error);
        item += ", \"pins\": " + livePinsJson(one.live) + "}";
        items.push_back(item);
    }
    return "{\n  \"matches\": [\n" + join(items, ",\n") + "\n  ]\n}\n";
}

} // namespace kvinspect
