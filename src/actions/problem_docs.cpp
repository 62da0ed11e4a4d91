#include "actions/problem_docs.h"

#include <map>
#include <string_view>
#include <vector>

namespace ardunel {

extern const char* const kProblemsMarkdown;

namespace {

// The cells of a table row "| a | b | c |", without the outer bars.
std::vector<std::string_view> Cells(std::string_view row) {
    std::vector<std::string_view> cells;
    if (!row.starts_with("| ") || !row.ends_with(" |"))
        return cells;
    row = row.substr(2, row.size() - 4);
    // Cells are parted by a bar between spaces; a bar inside a cell ("yes|no") has none.
    for (size_t at; (at = row.find(" | ")) != std::string_view::npos; row.remove_prefix(at + 3))
        cells.push_back(row.substr(0, at));
    cells.push_back(row);
    return cells;
}

std::map<std::string, ProblemDoc, std::less<>> ReadTable() {
    std::map<std::string, ProblemDoc, std::less<>> table;
    std::string_view text = kProblemsMarkdown;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::vector<std::string_view> cells = Cells(line);
        if (cells.size() != 4 || !cells[0].starts_with('`') || !cells[0].ends_with('`'))
            continue;
        const std::string_view code = cells[0].substr(1, cells[0].size() - 2);
        table.emplace(std::string(code), ProblemDoc{std::string(cells[2]), std::string(cells[3])});
    }
    return table;
}

} // namespace

ProblemDoc DocumentationOf(ProblemCode code) {
    // Read once: the table is part of the program and does not change while it runs.
    static const std::map<std::string, ProblemDoc, std::less<>> table = ReadTable();
    auto found = table.find(ProblemCodeId(code));
    return found != table.end() ? found->second : ProblemDoc{};
}

} // namespace ardunel
