// Replaced by the text encodings.
