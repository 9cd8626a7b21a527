// Choosing, loading and announcing the evaluation network.
#pragma once

constexpr const char* DEFAULT_NN_FILE = "nn.bin";

// Start-up's network step: loads the network when the network evaluation is
// wanted, else announces the hand-crafted evaluation. Returns 0 to go on, or
// the exit code start-up must end with.
int startup_network();
// The NN_file option: loads the file settings.nn_file now names. A failure
// keeps the network in use and puts `previous`, its name, back as the
// option's value, so "uci" never offers a file that was refused.
void option_load_network(const char* previous);
// Use_NN_eval set to true: true when a network is (or could now be) loaded.
bool network_for_option();
// "info string" line of "uci": which evaluation and network are in use.
void print_network_in_use();
