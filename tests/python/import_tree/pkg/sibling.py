WHO = "pkg.sibling"
