// Writes key files with the .NET runtime's own binary serializer, gzip and AES, so the
// store's tests can check that our codec reads them and writes the same bytes.
//   mcs -out:make-store-refs.exe MakeStoreRefs.cs && mono make-store-refs.exe write DIR
//   mono make-store-refs.exe read FILE [KEY [IV]]   (prints the type and value .NET decodes)
using System;
using System.IO;
using System.IO.Compression;
using System.Runtime.Serialization.Formatters.Binary;
using System.Security.Cryptography;
using System.Text;

static class MakeStoreRefs {
  static byte[] Nrbf(object value) {
    using (var ms = new MemoryStream()) {
      new BinaryFormatter().Serialize(ms, value);
      return ms.ToArray();
    }
  }

  static string Fit(string s, int n) { return s.PadRight(n, ' ').Substring(0, n); }

  // Same set-up as the game's cipher: key fitted to 32 characters, IV to 16, the key
  // standing in for a missing IV.
  static Rijndael CreateAes(string key, string iv) {
    var aes = new RijndaelManaged();
    aes.BlockSize = 128;
    aes.KeySize = 128;
    aes.Mode = CipherMode.CBC;
    aes.Padding = PaddingMode.PKCS7;
    string k = Fit(key, 32);
    aes.Key = Encoding.UTF8.GetBytes(k);
    aes.IV = Encoding.UTF8.GetBytes(Fit(iv ?? k, 16));
    return aes;
  }

  static byte[] Encrypt(byte[] data, string key, string iv) {
    using (var aes = CreateAes(key, iv))
    using (var enc = aes.CreateEncryptor())
      return enc.TransformFinalBlock(data, 0, data.Length);
  }

  static byte[] Decrypt(byte[] data, string key, string iv) {
    using (var aes = CreateAes(key, iv))
    using (var dec = aes.CreateDecryptor())
      return dec.TransformFinalBlock(data, 0, data.Length);
  }

  static byte[] Gzip(byte[] data) {
    using (var ms = new MemoryStream()) {
      using (var gz = new GZipStream(ms, CompressionMode.Compress)) gz.Write(data, 0, data.Length);
      return ms.ToArray();
    }
  }

  static byte[] Gunzip(byte[] data) {
    using (var input = new MemoryStream(data))
    using (var gz = new GZipStream(input, CompressionMode.Decompress))
    using (var output = new MemoryStream()) {
      gz.CopyTo(output);
      return output.ToArray();
    }
  }

  static void Write(string dir, string name, object value, bool compress, string key, string iv) {
    byte[] payload = Nrbf(value);
    byte flag = 0;
    if (compress) { payload = Gzip(payload); flag |= 2; }
    if (key != null) { payload = Encrypt(payload, key, iv); flag |= 1; }
    var file = new byte[payload.Length + 1];
    file[0] = flag;
    Buffer.BlockCopy(payload, 0, file, 1, payload.Length);
    File.WriteAllBytes(Path.Combine(dir, name), file);
  }

  static string Show(object v) {
    if (v is bool) return "bool " + ((bool)v ? "true" : "false");
    if (v is int) return "int32 " + v;
    if (v is long) return "int64 " + v;
    if (v is float) return "float " + ((float)v).ToString("R");
    if (v is double) return "double " + ((double)v).ToString("R");
    if (v is string) return "string " + v;
    return (v == null ? "null" : v.GetType().FullName) + " " + v;
  }

  static int Main(string[] args) {
    if (args.Length >= 2 && args[0] == "write") {
      string d = args[1];
      Directory.CreateDirectory(d);
      Write(d, "int32_5.bin", 5, false, null, null);
      Write(d, "int32_min.bin", int.MinValue, false, null, null);
      Write(d, "int32_neg1.bin", -1, false, null, null);
      Write(d, "int64_big.bin", 1234567890123456789L, false, null, null);
      Write(d, "int64_min.bin", long.MinValue, false, null, null);
      Write(d, "bool_true.bin", true, false, null, null);
      Write(d, "bool_false.bin", false, false, null, null);
      Write(d, "float_pi.bin", 3.14159274f, false, null, null);
      Write(d, "float_negzero.bin", -0.0f, false, null, null);
      Write(d, "double_e.bin", 2.718281828459045, false, null, null);
      Write(d, "double_tiny.bin", 5e-324, false, null, null);
      Write(d, "string_empty.bin", "", false, null, null);
      Write(d, "string_hello.bin", "hello", false, null, null);
      Write(d, "string_utf8.bin", "gr\u00fc\u00dfe \u65e5\u672c \ud83e\uddd7", false, null, null);
      Write(d, "string_200.bin", new string('x', 200), false, null, null);
      Write(d, "string_20000.bin", new string('y', 20000), false, null, null);
      Write(d, "int32_7_gzip.bin", 7, true, null, null);
      Write(d, "string_gzip.bin", "compressed climbing", true, null, null);
      Write(d, "int32_9_aes_keyonly.bin", 9, false, "short key", null);
      Write(d, "int32_9_aes_keyiv.bin", 9, false, "a key longer than thirty-two characters", "iv text");
      Write(d, "int32_9_aes_emptykey.bin", 9, false, "", null);
      Write(d, "int64_gzip_aes.bin", 42L, true, "k", "0123456789abcdefXYZ");
      return 0;
    }
    if (args.Length >= 2 && args[0] == "read") {
      byte[] file = File.ReadAllBytes(args[1]);
      var payload = new byte[file.Length - 1];
      Buffer.BlockCopy(file, 1, payload, 0, payload.Length);
      if ((file[0] & 1) != 0 && args.Length >= 3)
        payload = Decrypt(payload, args[2], args.Length >= 4 ? args[3] : null);
      if ((file[0] & 2) != 0) payload = Gunzip(payload);
      using (var ms = new MemoryStream(payload))
        Console.WriteLine(Show(new BinaryFormatter().Deserialize(ms)));
      return 0;
    }
    Console.Error.WriteLine("usage: make-store-refs.exe write DIR | read FILE [KEY [IV]]");
    return 2;
  }
}
