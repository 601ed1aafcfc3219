import cyc_a
B = "b"
# cyc_a is still being loaded: it is in sys.modules, without the names it defines later.
SEEN_BY_B = hasattr(cyc_a, "A")
