// Varied legal positions for evaluation tests and benchmarks: openings,
// middlegames with same-side and opposite castling, and endgames of every
// material kind, including those the evaluation answers by formula.
#pragma once

// Each entry has to satisfy the endgame test that walks this list: the FEN must parse,
// position_unsound_reason must find nothing, and the side to move needs at least one legal move,
// so mates and stalemates do not belong here. The colour-flipped twin must also get the same
// answer from the recognisers. The speed test runs the whole list and then only the entries that
// no special endgame answers, so adding or removing a row changes its figures and checksum. Users
// loop over the array itself, so it needs no end marker or separate count.
constexpr const char* EVAL_TEST_FENS[] = {
    // Openings
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
    "r1bqkbnr/1ppp1ppp/p1n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 4",
    "rnbqkb1r/ppp2ppp/4pn2/3p2B1/2PP4/2N5/PP2PPPP/R2QKBNR b KQkq - 3 4",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ - 0 6",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq - 0 3",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq - 0 6",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQK2R b KQkq - 0 5",
    "rnbqk2r/ppp1bppp/4pn2/3p4/2PP4/5NP1/PP2PPBP/RNBQK2R b KQkq - 2 5",
    // Middlegames, kings on opposite wings
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/2KR1B1R b - - 5 9",
    "2kr3r/pppq1ppp/2n1bn2/2b1p3/4P3/2NP1N1P/PPP1BPP1/R1BQ1RK1 w - - 4 10",
    "r4rk1/pp1bppbp/3p1np1/q7/3NP1P1/2N1BP2/PPPQ4/2KR1B1R w - - 1 13",
    "2kr1b1r/ppp2ppp/2n1bn2/4p1B1/4P1q1/2NP1N2/PPP2PPP/R2Q1RK1 w - - 4 9",
    "1k1r3r/pp3pp1/2p1bn1p/4p3/4P3/2NB1P2/PPP3PP/2KR3R b - - 2 16",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NPP2/1BN1B3/PPPQ2PP/2KR3R w - - 0 12",
    // Middlegames, kings on the same wing
    "r1bq1rk1/pp3ppp/2n1pn2/2bp4/2P5/P1N1PN2/1P1B1PPP/R2QKB1R b KQ - 2 8",
    "r2q1rk1/ppp1bppp/2np1n2/4p3/2B1P1b1/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 6 7",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 1 13",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/2RQ1RK1 w - - 2 11",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/1q2p3/3rP3/1p1P4/1Q3N2/5PPP/2R3K1 b - - 3 28",
    "r1q2rk1/1b1nbppp/p3pn2/1p6/3NP3/2N1B3/PPPQBPPP/R4RK1 w - - 4 12",
    // Tactical and unbalanced middlegames
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 1 7",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "3r1rk1/p4ppp/1qp5/2b1n3/4P3/1B3N1P/PP3PP1/R2Q1R1K b - - 0 19",
    "2r2rk1/1p2qppp/p1n1p3/3pP3/3P1P2/P1R1Q3/1P4PP/5RK1 b - - 4 22",
    // King and pawn against king
    "7k/8/8/P7/8/8/8/4K3 w - - 0 1",
    "k7/8/K7/P7/8/8/8/8 b - - 0 1",
    "8/8/8/8/7p/7k/8/7K w - - 0 1",
    "3k4/3P4/3K4/8/8/8/8/8 w - - 0 1",
    "8/8/8/3k4/8/8/4P3/4K3 w - - 0 1",
    // Mating material against a bare king
    "8/8/8/4k3/8/8/8/1NB1K3 w - - 0 1",
    "7k/8/5K2/8/8/8/8/2B1N3 b - - 0 1",
    "k7/8/2K5/8/8/8/8/7R w - - 0 1",
    "8/8/8/3k4/8/8/8/q6K w - - 0 1",
    "8/8/8/8/3k4/8/2R5/R5K1 b - - 0 1",
    // Pawnless
    "8/8/8/4k3/8/8/8/KNN5 w - - 0 1",
    "8/8/8/4k3/8/8/2n5/KB6 w - - 0 1",
    "8/3k4/8/8/3b4/8/8/R3K3 w - - 0 1",
    "8/8/4k3/8/2n5/8/8/1R2K3 b - - 0 1",
    "3k4/8/8/8/5r2/8/8/1Q2K3 w - - 0 1",
    "8/8/8/3k4/8/3n4/8/1BB1K3 w - - 0 1",
    // Opposite-coloured bishops
    "8/5k2/4p1p1/3pPbPp/3P3P/4B3/5K2/8 w - - 0 1",
    "8/8/2k5/p1p2b2/P1P5/5B2/5K2/8 b - - 0 1",
    "4k3/5p2/4p1p1/3b3p/7P/2B3P1/5PK1/8 w - - 0 1",
    // Rook endings
    "8/8/8/4k3/8/8/3PK3/7r b - - 0 1",
    "1K6/1P1k4/8/8/8/8/r7/2R5 w - - 0 1",
    "8/5pk1/6p1/7p/P6P/r5P1/5PK1/R7 w - - 0 1",
    "8/p4pk1/1p4p1/2r5/8/1P3KP1/P4P2/3R4 b - - 0 1",
    "R7/P5k1/8/8/8/6K1/7p/r7 b - - 0 1",
    "6k1/5pp1/7p/8/8/1r5P/5PP1/3R2K1 w - - 0 1",
    // Minor-piece, queen and pawn endings
    "8/5k2/3p2p1/2pP1p2/2P2P2/5KP1/8/5n2 w - - 0 1",
    "8/4kp2/4p3/p2n2p1/P5P1/1P2NP2/4K3/8 b - - 0 1",
    "8/8/1p3k2/p1p2ppp/P1P5/1P3PPP/5K2/4B3 w - - 0 1",
    "6k1/5p2/6p1/8/8/2K4P/P7/8 w - - 0 1",
    "8/8/8/5kp1/8/8/P7/K7 b - - 0 1",
    "8/8/5k2/8/1p6/1P6/1K6/8 w - - 0 1",
    "6k1/5p1p/6p1/8/3Q4/8/5PPK/3q4 w - - 0 1",
    "8/6k1/8/P7/8/8/2B5/1K6 w - - 0 1",
    "8/8/8/8/3n4/1k6/5P2/K3N3 w - - 0 1",
};
