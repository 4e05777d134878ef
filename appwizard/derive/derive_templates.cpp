// Builds the application template set from the host program's sources, so
// that a generated project is the starterapp source under the project's name
// and cannot drift from it.
//
//   derive_templates HOST_DIR OUT_DIR
//
// For every host file of the table below: the colourlab-only parts (the
// branches that need COLOURLAB) are dropped, the host's names become the
// project's macros, and the result is written as the named template. The
// icon is copied as it is.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Derived {
    const char* hostFile;
    const char* templateName;
    const char* firstLine; // prepended comment, or null
};

const Derived kTemplates[] = {
    {"apSel.cpp", "APSEL.CPP", nullptr},
    {"apSel.h", "APSEL.H", nullptr},
    {"CompSel.cpp", "COMPSEL.CPP", nullptr},
    {"CompSel.h", "COMPSEL.H", nullptr},
    {"Host.cpp", "ROOT.CPP", "// $$root$$.cpp : the $$ROOT$$ application's class behaviours.\n"},
    {"Host.h", "ROOT.H", "// $$root$$.h : main header file of the $$ROOT$$ application.\n"},
    {"Host.rc", "ROOT.RC", nullptr},
    {"HostDlg.cpp", "DIALOG.CPP", nullptr},
    {"HostDlg.h", "DIALOG.H", nullptr},
    {"res/Host.rc2", "ROOT.RC2", nullptr},
    {"resource.h", "RESOURCE.H", nullptr},
    {"StdAfx.cpp", "STDAFX.CPP", nullptr},
    {"StdAfx.h", "STDAFX.H", nullptr},
};
const char* const kIconFile = "res/Host.ico";
const char* const kIconTemplate = "ROOT.ICO";

// Host names and what they become in a generated project, longest first
// where one contains another. The host's script is plain ASCII, but the
// template expansion writes the project's name as UTF-8 (into file names the
// script refers to, captions, ...), so the generated script says so.
const std::pair<const char*, const char*> kRenames[] = {
    {"#pragma code_page(1252)", "#pragma code_page(65001)"},
    {"CHostDlg", "C$$Safe_root$$Dlg"},
    {"IDD_HOST_DIALOG", "IDD_$$SAFE_ROOT$$_DIALOG"},
    {"HostDlg.h", "$$root$$Dlg.h"},
    {"Host.rc2", "$$root$$.rc2"},
    {"Host.ico", "$$root$$.ico"},
    {"Host.h", "$$root$$.h"},
};

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The preprocessor directive of a line ("ifdef COLOURLAB"), or empty.
std::string directiveOf(const std::string& line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] != '#') return {};
    start = line.find_first_not_of(" \t", start + 1);
    if (start == std::string::npos) return {};
    std::string directive = line.substr(start);
    size_t comment = directive.find("//");
    if (comment != std::string::npos) directive.erase(comment);
    while (!directive.empty() &&
           (directive.back() == ' ' || directive.back() == '\t' || directive.back() == '\r'))
        directive.pop_back();
    return directive;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// Keeps what a build without COLOURLAB compiles; other conditionals stay.
std::string dropColourlabParts(const std::string& text, const std::string& file) {
    struct Frame {
        bool colourlab;
        bool keep;
    };
    std::vector<Frame> frames;
    auto emitting = [&] {
        for (const Frame& f : frames)
            if (f.colourlab && !f.keep) return false;
        return true;
    };
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::string d = directiveOf(line);
        bool drop = false;
        if (d == "ifdef COLOURLAB" || d == "if defined(COLOURLAB)") {
            frames.push_back({true, false});
            drop = true;
        } else if (d == "ifndef COLOURLAB" || d == "if !defined(COLOURLAB)") {
            frames.push_back({true, true});
            drop = true;
        } else if (startsWith(d, "if")) {
            if (d.find("COLOURLAB") != std::string::npos)
                throw std::runtime_error(file + ": unsupported condition: #" + d);
            frames.push_back({false, true});
        } else if (startsWith(d, "elif") && !frames.empty() && frames.back().colourlab) {
            throw std::runtime_error(file + ": #elif after a COLOURLAB condition");
        } else if (d == "else" && !frames.empty() && frames.back().colourlab) {
            frames.back().keep = !frames.back().keep;
            drop = true;
        } else if (d == "endif") {
            if (frames.empty()) throw std::runtime_error(file + ": #endif without #if");
            drop = frames.back().colourlab;
            frames.pop_back();
            if (drop) {
                continue;
            }
        }
        if (!drop && emitting()) out += line + "\n";
    }
    if (!frames.empty()) throw std::runtime_error(file + ": #if without #endif");
    return out;
}

std::string renamed(std::string text) {
    for (const auto& [from, to] : kRenames) {
        std::string f = from, t = to;
        for (size_t at = 0; (at = text.find(f, at)) != std::string::npos; at += t.size())
            text.replace(at, f.size(), t);
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: derive_templates HOST_DIR OUT_DIR\n";
        return 2;
    }
    try {
        fs::path host = argv[1], out = argv[2];
        fs::create_directories(out);
        for (const Derived& d : kTemplates) {
            std::string text = read(host / d.hostFile);
            // "$$" would read as a macro mark once the text is a template.
            if (text.find("$$") != std::string::npos)
                throw std::runtime_error(std::string(d.hostFile) + " contains \"$$\"");
            text = renamed(dropColourlabParts(text, d.hostFile));
            if (text.find("COLOURLAB") != std::string::npos)
                throw std::runtime_error(std::string(d.hostFile) + ": COLOURLAB left over");
            if (d.firstLine) text = d.firstLine + text;
            write(out / d.templateName, text);
        }
        write(out / kIconTemplate, read(host / kIconFile));
    } catch (const std::exception& e) {
        std::cerr << "derive_templates: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
