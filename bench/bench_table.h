/*
 * Keeps the benchmark's results as rows and shows them as text or JSON. A row's growth factors
 * compare it only with the row right before it, and only when both rows have the same scenario. So
 * all rows of one scenario must be appended together, in size order, for the factors to mean
 * growth per step. print_table writes fixed-width lines with the time, peak and size factors, the
 * peak per data byte and the peak over the base. table_json writes the same rows with the growth
 * as plain ratios. A zero peak or data size means the value was not measured, and those columns
 * print blank.
 */
#pragma once
// The benchmark's table: one row per scenario and size, printed with the growth from the row
// before (size, time and peak memory factors) and written as JSON.
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "base/json.h"

namespace bench {

struct Row {
    std::string scenario;
    double size = 0;
    std::string unit;
    double data_bytes = 0;  // the input the row is about; 0 when none
    double seconds = 0;
    double peak_mib = 0;  // 0 when not measured
    bool ok = false;
    std::string note;
};

struct Table {
    std::string title;
    double base_mib = 0;  // peak of a process that does next to nothing; 0 when not measured
    std::vector<Row> rows;
};

// Returns null for the first row and for the first row of a new scenario; print_table and
// table_json then leave out its factors.
inline const Row* previous_of_scenario(const Table& table, std::size_t i) {
    if (i == 0 || table.rows[i - 1].scenario != table.rows[i].scenario)
        return nullptr;
    return &table.rows[i - 1];
}

// Gives an empty string when either value is zero or negative, so unmeasured peaks print blank.
// For example, 0.9 s after 0.3 s gives "x3.00".
inline std::string factor_text(double now, double before) {
    if (before <= 0 || now <= 0)
        return "";
    char buf[32];
    std::snprintf(buf, sizeof buf, "x%.2f", now / before);
    return buf;
}

inline void print_table(std::ostream& out, const Table& table) {
    char line[320];
    out << "\n" << table.title << "\n";
    std::snprintf(line, sizeof line, "%-32s %10s %-5s %10s %9s %10s %9s %9s %10s %10s %s\n", "scenario", "size", "",
                  "time s", "growth", "peak MiB", "growth", "size", "peak/data", "over base", "");
    out << line;
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Row& r = table.rows[i];
        const Row* p = previous_of_scenario(table, i);
        std::string per_data;
        if (r.data_bytes > 0 && r.peak_mib > 0) {
            char buf[32];
            // Turns the peak from MiB into bytes and divides it by the input size. For example, a
            // 50 MiB peak over 10 MiB of data prints 5.00.
            std::snprintf(buf, sizeof buf, "%.2f", r.peak_mib * 1024.0 * 1024.0 / r.data_bytes);
            per_data = buf;
        }
        char over_base[32] = "";
        if (table.base_mib > 0 && r.peak_mib > 0)
            std::snprintf(over_base, sizeof over_base, "%.1f", r.peak_mib - table.base_mib);
        char peak[32] = "";
        if (r.peak_mib > 0)
            std::snprintf(peak, sizeof peak, "%.1f", r.peak_mib);
        // The strings built by factor_text and the FAILED text are temporaries that live until
        // snprintf returns, so their c_str pointers are still valid while the line is formatted.
        std::snprintf(line, sizeof line, "%-32s %10g %-5s %10.4f %9s %10s %9s %9s %10s %10s %s\n", r.scenario.c_str(),
                      r.size, r.unit.c_str(), r.seconds, p ? factor_text(r.seconds, p->seconds).c_str() : "", peak,
                      p ? factor_text(r.peak_mib, p->peak_mib).c_str() : "",
                      p ? factor_text(r.size, p->size).c_str() : "", per_data.c_str(), over_base,
                      r.ok ? "" : ("FAILED " + r.note).c_str());
        out << line;
    }
}

inline orvane::Json table_json(const Table& table) {
    orvane::Json rows = orvane::Json::array();
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const Row& r = table.rows[i];
        const Row* p = previous_of_scenario(table, i);
        orvane::Json row = {
            {"scenario", r.scenario}, {"size", r.size},        {"unit", r.unit}, {"dataBytes", r.data_bytes},
            {"seconds", r.seconds},   {"peakMiB", r.peak_mib}, {"ok", r.ok}};
        if (p) {
            // Unlike the text table, JSON writes 0.0 when the earlier value is not positive. The
            // growth keys exist only when a previous row of the same scenario does.
            row["sizeGrowth"] = p->size > 0 ? r.size / p->size : 0.0;
            row["timeGrowth"] = p->seconds > 0 ? r.seconds / p->seconds : 0.0;
            row["peakGrowth"] = p->peak_mib > 0 ? r.peak_mib / p->peak_mib : 0.0;
        }
        if (!r.note.empty())
            row["note"] = r.note;
        rows.push_back(std::move(row));
    }
    return {{"title", table.title}, {"baseMiB", table.base_mib}, {"rows", std::move(rows)}};
}

}  // namespace bench
