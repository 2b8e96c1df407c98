# Build functions shared by the image table, the target support and the tests.
