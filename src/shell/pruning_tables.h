// The pruning and reduction tables, printed.
#pragma once

// Console "lmr" and UCI "_show": the pruning and reduction tables the current
// settings give. Safe during a search: the tables are derived into a copy.
void print_search_params();
