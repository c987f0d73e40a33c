// Filled in by the base64 work.
