// The CPU column evaluator: each operation runs on the caller's thread and
// spreads its bulk work over the thread pool's workers.
#pragma once

#include "dataframe/CEval.h"

class CEvalCPU : public CEval {
public:
    void Sort(IO_Frad& frad, int column, int direction) override;
    void Dedup(IO_Frad& frad, int column) override;
    void FilterExactMatch(IO_Frad& frad) override;
    void FilterSearch(IO_Frad& frad, const std::string& text) override;
    void GetFilterUIList(IO_Frad& frad, int column) override;
    void Reduce(IO_Frad& frad, int column, unsigned char* results) override;

    // Sets the hit bit of every visible row of the reader's filter column (a
    // TEXT-kind column) that the terms match, joined by OR when op is "OR"
    // and by AND otherwise; returns the number of hits. Hit bits are indexed
    // by the row's position before filtering and must hold the row count.
    static uint64_t SearchCompareText(IO_Frad& frad, std::vector<std::string>& terms, std::string& op,
                                      std::vector<bool>& hits);
};
