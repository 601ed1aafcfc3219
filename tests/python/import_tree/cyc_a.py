import cyc_b
A = "a"
SEEN_BY_A = cyc_b.B
