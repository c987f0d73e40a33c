// Filled in by the md5 work.
