// Filled in by the escape work.
