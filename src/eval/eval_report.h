// The evaluation's printed reports. The hand-crafted breakdown comes from
// evaluate_hce itself (its `report`); the network's is one line.
#pragma once

// "NN eval= N" as console text, never logged.
void print_nn_eval(int score);
