// Only carries the precompiled Qt headers that the test programs reuse.
