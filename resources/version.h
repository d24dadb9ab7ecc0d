/* One place for the version and the credit, included by every version resource and the programs. */
#ifndef MPERCH_VERSION_H
#define MPERCH_VERSION_H

#define MPERCH_VERSION_BINARY 1, 2, 0, 0
#define MPERCH_VERSION_TEXT "1.2"
#define MPERCH_PRODUCT_NAME "Mailperch"
#define MPERCH_AUTHOR "The Mailperch team"
#define MPERCH_COPYRIGHT "Copyright (C) 2026 The Mailperch team"

#endif
