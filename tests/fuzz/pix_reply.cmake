# PIX PSP reply bodies: decompression, the reply records and the log masking (properties in pix_reply.cpp).
zp_fuzz(pix_reply SOURCES ${CMAKE_CURRENT_LIST_DIR}/pix_reply.cpp LIBS pix_client pixpack nlohmann_json::nlohmann_json ICU::uc ICU::i18n)
